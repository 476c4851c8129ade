// Writing an output under a temporary name and moving it into place: exclusive creation that
// never follows a planted link, commit, discard and the companion files.
#include <zorvex/temporary_output_file.hpp>

#include <qarn/test_support/temp_dir.hpp>

#include <boost/filesystem.hpp>
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <unistd.h>

namespace {

using qarn::test_support::readFile;
using qarn::test_support::TempDir;
using qarn::test_support::writeFile;
using qarn::zvx::TemporaryOutputFile;
namespace fs = boost::filesystem;

// Takes over the descriptor that createExclusively returns: the text is written in a single call,
// which must accept all bytes, and the descriptor is then closed.
void writeAll(int fd, std::string const& text) {
  ASSERT_EQ(::write(fd, text.data(), text.size()), static_cast<ssize_t>(text.size()));
  ::close(fd);
}

TEST(TemporaryOutputFile, ExclusiveCreationDrawsAnotherNameInsteadOfFollowingAPlantedLink) {
  TempDir dir("zorvex-tmpfile");
  std::string const output = dir.file("run7.mgf");
  std::string const victim = dir.file("victim.txt");
  writeFile(victim, "keep\n");
  TemporaryOutputFile file(output);
  // The constructor has already chosen a name but created nothing, which leaves room to plant the
  // link under exactly that name.
  std::string const planted = file.temporaryName();
  EXPECT_EQ(fs::path(planted).parent_path(), dir.path()) << "beside the output";
  fs::create_symlink(victim, planted);

  int const fd = file.createExclusively();
  ASSERT_GE(fd, 0);
  // Creation may change the name, so a caller that needs the real one has to ask for it after
  // createExclusively.
  EXPECT_NE(file.temporaryName(), planted);
  writeAll(fd, "new\n");
  EXPECT_EQ(readFile(victim), "keep\n");
  file.commit();
  EXPECT_EQ(readFile(output), "new\n");
  EXPECT_TRUE(fs::is_symlink(planted)) << "the planted link is left alone";
  EXPECT_EQ(readFile(victim), "keep\n");
}

TEST(TemporaryOutputFile, DiscardRemovesTheTemporaryFileAndItsCompanionsOnly) {
  TempDir dir("zorvex-tmpfile");
  std::string const output = dir.file("run7.d.features");
  writeFile(output, "old\n");
  std::string temporary;
  {
    // The inner scope ends without a commit, so the destructor has to do the discarding.
    TemporaryOutputFile file(output, {"-wal", "-shm"});
    temporary = file.temporaryName();
    ::close(file.createExclusively());
    // Just one of the two declared companions is created; the missing one must not disturb the
    // clean-up.
    writeFile(temporary + "-wal", "log");
    EXPECT_TRUE(file.outputExists());
  }
  EXPECT_FALSE(fs::exists(temporary));
  EXPECT_FALSE(fs::exists(temporary + "-wal"));
  EXPECT_EQ(readFile(output), "old\n");
}

TEST(TemporaryOutputFile, CommitRemovesStaleCompanionsOfTheOutput) {
  TempDir dir("zorvex-tmpfile");
  std::string const output = dir.file("run7.d.features");
  // A log left by an earlier output does not belong to the new content and must not end up beside
  // it.
  writeFile(output + "-wal", "stale");
  TemporaryOutputFile file(output, {"-wal", "-shm"});
  writeAll(file.createExclusively(), "db");
  // A companion on its own does not count as an existing output.
  EXPECT_FALSE(file.outputExists());
  file.commit();
  EXPECT_TRUE(file.committed());
  EXPECT_EQ(readFile(output), "db");
  EXPECT_FALSE(fs::exists(output + "-wal"));
  // After the commit the temporary name is gone, and discard must not turn on the file now in
  // place.
  file.discard();
  EXPECT_EQ(readFile(output), "db") << "a committed file stays";
}

TEST(TemporaryOutputFile, CreationInAMissingDirectoryNamesTheOutput) {
  TempDir dir("zorvex-tmpfile");
  std::string const output = (dir.path() / "missing.d" / "run7.mgf").string();
  TemporaryOutputFile file(output);
  try {
    file.createExclusively();
    ADD_FAILURE() << "no error";
  } catch (std::runtime_error const& e) {
    // The message has to quote the output path the user knows, rather than the temporary name
    // whose creation failed.
    EXPECT_NE(std::string(e.what()).find("'" + output + "'"), std::string::npos) << e.what();
  }
}

}  // namespace
