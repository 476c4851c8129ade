// Anything but a regular file in place of one of the acquisition's data files (a FIFO, a link to
// a device, a directory, a link to itself) ends the run at once with exit status 1 and a message naming the file,
// for both finders: opening a FIFO or reading a device would block the run or never end.

#include "child_run.hpp"
#include "example_run.hpp"

#include <qdxsynth/generator.hpp>
#include <tdfsynth/generator.hpp>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <boost/filesystem.hpp>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace zvx_test {
namespace {

using testing::HasSubstr;

enum class Kind { Fifo, DeviceLink, Directory, LinkLoop };

struct KindCase {
  Kind kind;
  std::string name;
  std::string said;  // how the message names what stands there
};

std::vector<KindCase> const kKinds = {{Kind::Fifo, "FIFO", "it is a FIFO"},
                                      {Kind::DeviceLink, "link to /dev/zero", "it is a character device"},
                                      {Kind::Directory, "directory", "it is a directory"},
                                      {Kind::LinkLoop, "link to itself", "it is a symbolic-link loop (ELOOP)"}};

void replaceBy(std::string const& path, Kind kind) {
  boost::filesystem::remove(path);
  switch (kind) {
    case Kind::Fifo: ASSERT_EQ(::mkfifo(path.c_str(), 0644), 0); break;
    case Kind::DeviceLink: ASSERT_EQ(::symlink("/dev/zero", path.c_str()), 0); break;
    case Kind::Directory: ASSERT_TRUE(boost::filesystem::create_directory(path)); break;
    case Kind::LinkLoop:
      ASSERT_EQ(::symlink(boost::filesystem::path(path).filename().c_str(), path.c_str()), 0);
      break;
  }
}

/// What the run told the user: standard error and the log's warnings and errors.
std::string everything(RunResult const& r) {
  std::string text = r.err;
  for (auto const& record : r.log) {
    if (record.level == "WARN " || record.level == "ERROR") text += record.message + "\n";
  }
  return text;
}

/// The data files of a generated acquisition directory (its regular files).
std::vector<std::string> dataFiles(std::string const& directory) {
  std::vector<std::string> names;
  for (auto const& entry : boost::filesystem::directory_iterator(directory)) {
    if (boost::filesystem::is_regular_file(entry.status())) names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

void expectEveryFileRefused(std::string const& finder, std::function<std::string(TempDir const&)> const& generate,
                            std::string const& example) {
  std::vector<std::string> names;
  {
    TempDir dir;
    names = dataFiles(generate(dir));
  }
  // The calibration database is opened only by a recalibration or a chosen state; its readers
  // refuse such files as well (see the calibration access tests).
  names.erase(std::remove(names.begin(), names.end(), "calibration.sqlite"), names.end());
  ASSERT_FALSE(names.empty());
  for (std::string const& name : names) {
    for (KindCase const& k : kKinds) {
      SCOPED_TRACE(finder + ": " + name + " replaced by a " + k.name);
      TempDir dir;
      std::string const directory = generate(dir);
      std::string const file = directory + "/" + name;
      replaceBy(file, k.kind);
      RunResult const r = runChild(ZVX_PROGRAM, dir, {"--ff", finder, "--readconfig", writeConfigFrom(example, dir, directory)});
      EXPECT_EQ(r.status, 1) << everything(r);
      std::string const said = everything(r);
      EXPECT_THAT(said, HasSubstr(file)) << said;
      EXPECT_THAT(said, HasSubstr(k.said)) << said;
      EXPECT_THAT(r.out, testing::Not(HasSubstr("Running workflow...")));
    }
  }
}

// With the SQLite cache of an earlier run beside the files, the cache's check of the file sizes
// meets them first; it refuses them as well, before asking for a size.
TEST(RefusedInputs, EveryDataFileOfAnOlderFormatAcquisitionWithItsCacheMustBeARegularFile) {
  TempDir first;
  qdxsynth::Options options;
  options.threads = 1;
  std::string const original = qdxsynth::generate(options, first.path().string() + "/run.d").dDirectory.string();
  RunResult const intact =
      runChild(ZVX_PROGRAM, first, {"--ff", "3d", "--readconfig", writeConfigFrom(ZVX_EXAMPLE_3D_CONFIG, first, original)});
  ASSERT_EQ(intact.status, 0) << everything(intact);
  ASSERT_TRUE(boost::filesystem::exists(original + "/analysis.sqlite"));
  for (std::string const name : {"analysis.qdx", "analysis.qdx_idx", "analysis.qdx_xtr"}) {
    for (KindCase const& k : kKinds) {
      SCOPED_TRACE(name + " replaced by a " + k.name);
      TempDir dir;
      std::string const directory = dir.path().string() + "/run.d";
      boost::filesystem::copy(original, directory, boost::filesystem::copy_options::recursive);
      std::string const file = directory + "/" + name;
      replaceBy(file, k.kind);
      RunResult const r =
          runChild(ZVX_PROGRAM, dir, {"--ff", "3d", "--readconfig", writeConfigFrom(ZVX_EXAMPLE_3D_CONFIG, dir, directory)});
      EXPECT_EQ(r.status, 1) << everything(r);
      std::string const said = everything(r);
      EXPECT_THAT(said, HasSubstr(file)) << said;
      EXPECT_THAT(said, HasSubstr(k.said)) << said;
      EXPECT_THAT(said, testing::Not(HasSubstr("file_size"))) << said;
    }
  }
}

TEST(RefusedInputs, EveryDataFileOfAFrameStoreMustBeARegularFile) {
  expectEveryFileRefused(
      "4d",
      [](TempDir const& dir) {
        tdfsynth::Options options;
        return tdfsynth::generate(options, dir.path().string() + "/run.d").dDirectory.string();
      },
      ZVX_EXAMPLE_CONFIG);
}

TEST(RefusedInputs, EveryDataFileOfAnOlderFormatAcquisitionMustBeARegularFile) {
  expectEveryFileRefused(
      "3d",
      [](TempDir const& dir) {
        qdxsynth::Options options;
        options.threads = 1;
        return qdxsynth::generate(options, dir.path().string() + "/run.d").dDirectory.string();
      },
      ZVX_EXAMPLE_3D_CONFIG);
}

}  // namespace
}  // namespace zvx_test
