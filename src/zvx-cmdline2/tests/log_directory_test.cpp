// Where the shipped logging configuration puts the log of a run: beside its results, in the
// acquisition directory the run reads, else in the user's state folder.

#include "temp_dir.hpp"

#include <zvx-cmdline2/log_directory.hpp>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <boost/filesystem.hpp>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

namespace zvx_test {
namespace {

using qarn::zvx::exportLogDirectory;
using qarn::zvx::logDirectoryFor;

/// Sets (or, with no value, unsets) an environment variable for the life of the object.
class ScopedVariable {
public:
  ScopedVariable(char const* name, std::optional<std::string> const& value) : name_(name) {
    if (char const* old = std::getenv(name)) old_ = old;
    if (value) {
      ::setenv(name, value->c_str(), 1);
    } else {
      ::unsetenv(name);
    }
  }
  ~ScopedVariable() {
    if (old_) {
      ::setenv(name_, old_->c_str(), 1);
    } else {
      ::unsetenv(name_);
    }
  }
  ScopedVariable(ScopedVariable const&) = delete;
  ScopedVariable& operator=(ScopedVariable const&) = delete;

private:
  char const* name_;
  std::optional<std::string> old_;
};

std::string directoryFor(std::vector<std::string> const& words) {
  std::vector<char const*> argv{"zvx-cmdline2"};
  for (auto const& word : words) argv.push_back(word.c_str());
  return logDirectoryFor(static_cast<int>(argv.size()), argv.data());
}

TEST(LogDirectory, TheAcquisitionDirectoryOfTheRunAsTheRunReadsIt) {
  TempDir dir;
  std::string const a = dir.file("a.d"), b = dir.file("b.d"), c = dir.file("c.d");
  for (auto const& d : {a, b, c}) {
    boost::filesystem::create_directories(d);
    writeFile(d + "/analysis.tdf", "");
  }
  std::string const config = dir.file("run.config");
  writeFile(config, "# analysisDirectory=" + c + "\nanalysisDirectory=" + c + "\r\nfillStrategy=topN\nanalysisDirectory=" + b +
                        "\r\n");
  std::string const noKey = dir.file("other.config");
  writeFile(noKey, "fillStrategy=topN\n");
  struct Case {
    std::vector<std::string> words;
    std::string expected;
  };
  std::vector<Case> const cases = {
      {{"--ff", "4d", "--analysisDirectory", a}, a},
      {{"--ff", "4d", "--analysisDirectory", a + "/"}, a},                                  // the folder, not "a.d/"
      {{"--analysisDirectory", c, "--analysisDirectory", a}, a},                            // the last one
      {{"--analysisDirectory", a, "--readconfig", config}, b},                              // the file's last line wins
      {{"--readconfig", config, "--analysisDirectory", a}, b},                              // whatever the order
      {{"--analysisDirectory", a, "--readconfig", noKey}, a},                               // the file names none
      {{"--analysisDirectory", a, "--readconfig", dir.file("missing.config")}, a},          // no such file
      {{"--analysisDirectory", a, "--readconfig", dir.path().string()}, a},                 // a folder is never read
  };
  for (auto const& c : cases) EXPECT_EQ(directoryFor(c.words), c.expected) << c.words.back();

  // A FIFO named as the configuration file is not opened (it would block with no writer).
  std::string const fifo = dir.file("fifo.config");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  EXPECT_EQ(directoryFor({"--analysisDirectory", a, "--readconfig", fifo}), a);
}

TEST(LogDirectory, WithoutAUsableDirectoryTheUsersStateFolder) {
  TempDir dir;
  std::string const file = dir.file("not-a-folder.d");
  writeFile(file, "x");
  // A folder that holds no acquisition: the run finds none there, and its log stays out of it.
  std::string const empty = dir.file("empty");
  boost::filesystem::create_directories(empty);
  ScopedVariable state("XDG_STATE_HOME", std::nullopt);
  ScopedVariable home("HOME", dir.path().string());
  std::string const fallback = dir.path().string() + "/.local/state/zvx-cmdline2";
  for (std::vector<std::string> const& words : std::vector<std::vector<std::string>>{
           {"--ff", "4d", "--help"}, {"--analysisDirectory", dir.file("missing.d")}, {"--analysisDirectory", file},
           {"--analysisDirectory", ""}, {"--analysisDirectory"}, {"--analysisDirectory", empty}}) {
    EXPECT_EQ(directoryFor(words), fallback) << words.back();
  }
  {
    ScopedVariable absolute("XDG_STATE_HOME", dir.file("state"));
    EXPECT_EQ(directoryFor({"--ff", "4d"}), dir.file("state") + "/zvx-cmdline2");
  }
  {
    ScopedVariable relative("XDG_STATE_HOME", "state");  // not absolute: ignored
    EXPECT_EQ(directoryFor({"--ff", "4d"}), fallback);
  }
  // A missing directory is never created for the log: the run reports it as missing.
  EXPECT_FALSE(boost::filesystem::exists(dir.file("missing.d")));
}

TEST(LogDirectory, AValueTheUserSetIsKept) {
  TempDir dir;
  std::string const run = dir.path().string();
  writeFile(dir.file("analysis.qdx"), "");
  std::vector<char const*> argv{"zvx-cmdline2", "--analysisDirectory", run.c_str()};
  {
    ScopedVariable chosen(qarn::zvx::logDirectoryVariable, dir.file("logs"));
    exportLogDirectory(static_cast<int>(argv.size()), argv.data());
    EXPECT_EQ(std::string(std::getenv(qarn::zvx::logDirectoryVariable)), dir.file("logs"));
  }
  {
    ScopedVariable empty(qarn::zvx::logDirectoryVariable, std::string());
    exportLogDirectory(static_cast<int>(argv.size()), argv.data());
    EXPECT_EQ(std::string(std::getenv(qarn::zvx::logDirectoryVariable)), run);
  }
}

}  // namespace
}  // namespace zvx_test
