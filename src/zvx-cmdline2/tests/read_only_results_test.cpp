// A results folder where nothing can be created (a read-only bind mount of the acquisition): the
// run fails before it starts, naming the folder and the system's reason, for both finders, and
// leaves the folder as it was.

#include "child_run.hpp"
#include "example_run.hpp"

#include <qdxsynth/generator.hpp>
#include <tdfsynth/generator.hpp>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sched.h>
#include <sys/mount.h>

#include <cerrno>
#include <cstring>
#include <functional>
#include <string>

namespace zvx_test {
namespace {

using testing::HasSubstr;

/// `directory` made read-only for this test process and its children: a read-only bind mount of
/// itself in a mount namespace of the process's own (gone with the process). Unavailable where
/// the process may not make one.
class ReadOnlyFolder {
public:
  explicit ReadOnlyFolder(std::string directory) : directory_(std::move(directory)) {
    if (::unshare(CLONE_NEWNS) != 0 || ::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
      reason_ = std::string("no mount namespace: ") + std::strerror(errno);
      return;
    }
    if (::mount(directory_.c_str(), directory_.c_str(), nullptr, MS_BIND, nullptr) != 0) {
      reason_ = std::string("no bind mount: ") + std::strerror(errno);
      return;
    }
    mounted_ = true;
    if (::mount(nullptr, directory_.c_str(), nullptr, MS_BIND | MS_REMOUNT | MS_RDONLY, nullptr) != 0) {
      reason_ = std::string("no read-only remount: ") + std::strerror(errno);
    }
  }
  ~ReadOnlyFolder() {
    if (mounted_) ::umount2(directory_.c_str(), MNT_DETACH);
  }
  ReadOnlyFolder(ReadOnlyFolder const&) = delete;
  ReadOnlyFolder& operator=(ReadOnlyFolder const&) = delete;

  /// Empty when the folder is read-only now.
  std::string const& unavailable() const { return reason_; }

private:
  std::string directory_;
  bool mounted_ = false;
  std::string reason_;
};

void expectRefusedBeforeTheRun(std::string const& finder, std::string const& example,
                               std::function<std::string(TempDir const&)> const& generate) {
  TempDir dir;
  std::string const directory = generate(dir);
  std::string const config = writeConfigFrom(example, dir, directory);
  auto const before = filesIn(directory);
  ReadOnlyFolder const readOnly(directory);
  if (!readOnly.unavailable().empty()) GTEST_SKIP() << readOnly.unavailable();

  RunResult const r = runChild(ZVX_PROGRAM, dir, {"--ff", finder, "--readconfig", config});
  EXPECT_EQ(r.status, 1) << r.out << r.err;
  EXPECT_THAT(r.out, testing::Not(HasSubstr("Running workflow...")));
  std::string errors;
  for (auto const& record : r.entryRecords("ERROR")) errors += record + "\n";
  EXPECT_THAT(errors, HasSubstr("cannot write results into " + directory + ": read-only file system")) << errors;
  EXPECT_EQ(filesIn(directory), before);
}

TEST(ReadOnlyResults, TheFrameStoreFinderFailsBeforeTheRunNamingTheFolder) {
  expectRefusedBeforeTheRun("4d", ZVX_EXAMPLE_CONFIG, [](TempDir const& dir) {
    return tdfsynth::generate(tdfsynth::Options{}, dir.path().string() + "/run.d").dDirectory.string();
  });
}

TEST(ReadOnlyResults, TheOlderFormatFinderFailsBeforeTheRunNamingTheFolder) {
  expectRefusedBeforeTheRun("3d", ZVX_EXAMPLE_3D_CONFIG, [](TempDir const& dir) {
    qdxsynth::Options options;
    options.threads = 1;
    return qdxsynth::generate(options, dir.path().string() + "/run.d").dDirectory.string();
  });
}

}  // namespace
}  // namespace zvx_test
