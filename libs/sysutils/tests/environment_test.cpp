/*
 * Checks how environment variables, user directories, the program's own path and arguments, and
 * native file names are obtained. Whatever depends on the state a process starts with is tested by
 * running this same program again as a child with a chosen environment and argument list, then
 * comparing its text answer: "OK" and a line break before the result, or "ERR " before a message.
 * The remaining tests call the library directly in the test process.
 */
#include "child_process.hpp"

#include <qarn/sys/environment.hpp>
#include <qarn/sys/locations.hpp>
#include <qarn/sys/talvek_locations.hpp>

#include <boost/optional/optional_io.hpp>
#include <boost/system/system_error.hpp>
#include <gtest/gtest.h>

#include <pwd.h>
#include <unistd.h>

#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using qarn::sys::test::runChild;
using qarn::sys::test::selfPath;

// Runs one child probe and returns its raw answer. An "ERR" answer must also come with exit code
// 0, so a non-zero code means that the child itself failed; the check does not stop the test, and
// the output is still compared.
std::string probe(const std::vector<std::string>& environment, const std::string& mode) {
  const auto result = runChild(selfPath(), {"sysutils-child"}, environment, mode);
  EXPECT_EQ(result.exitCode, 0) << mode;
  return result.output;
}

TEST(EnvironmentVariables, GetSetAndRemove) {
  const std::string name = "QARN_SYSUTILS_TEST_VARIABLE";
  // The result is the previous value as an optional, so an empty one also proves that the name was
  // unset at the start.
  ASSERT_FALSE(qarn::sys::setenvvar(name, boost::none, true));  // removing an unset variable succeeds
  EXPECT_FALSE(qarn::sys::getenvvar(name));

  EXPECT_FALSE(qarn::sys::setenvvar(name, std::string(), true));
  // Set to empty differs from unset: the optional is filled and holds "".
  ASSERT_TRUE(qarn::sys::getenvvar(name));
  EXPECT_EQ(*qarn::sys::getenvvar(name), "");

  EXPECT_EQ(qarn::sys::setenvvar(name, std::string("a=b"), true), std::string(""));
  EXPECT_EQ(qarn::sys::utf8::getenvvar(name), std::string("a=b"));

  // Without overwrite a set variable keeps its value; the old value is returned.
  EXPECT_EQ(qarn::sys::utf8::setenvvar(name, std::string("other"), false), std::string("a=b"));
  EXPECT_EQ(qarn::sys::getenvvar(name), std::string("a=b"));

  EXPECT_EQ(qarn::sys::setenvvar(name, boost::none, true), std::string("a=b"));
  EXPECT_FALSE(qarn::sys::getenvvar(name));
}

TEST(EnvironmentVariables, RefusedNameGivesChangeMessage) {
  try {
    // POSIX setenv refuses a name that contains '=', which makes this a dependable way to force a
    // failure.
    qarn::sys::setenvvar("BAD=NAME", std::string("x"), true);
    FAIL() << "no error";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "Changing the environment variable \"BAD=NAME\" failed");
  }
}

TEST(EnvironmentVariables, ListingKeepsOrderAndSplitsAtFirstEquals) {
  // "B=x=y" is cut at its first '=' into B and "x=y", and "C=" keeps an empty value. The last
  // three lines are the variables that runChild adds itself.
  EXPECT_EQ(probe({"A=1", "B=x=y", "C=", "D=plain"}, "envvars"),
            "OK\nA|1\nB|x=y\nC|\nD|plain\nQARN_SYSUTILS_CHILD_MODE|envvars\nTZ|UTC\nLC_ALL|C\n");
}

TEST(EnvironmentVariables, MalformedEntriesFailTheListing) {
  // One bad entry fails the whole listing, whether the valid A=1 stands before or after it. An
  // entry with no name, one with no '=' and an empty one all count as bad.
  EXPECT_EQ(probe({"A=1", "=starts"}, "envvars"), "ERR Invalid environment variable \"=starts\" found");
  EXPECT_EQ(probe({"noequals", "A=1"}, "envvars"), "ERR Invalid environment variable \"noequals\" found");
  EXPECT_EQ(probe({""}, "envvars"), "ERR Invalid environment variable \"\" found");
}

// Gives the home directory in the form of a child's "OK" answer, or an empty string if the user
// has no password entry.
std::string passwordHome() {
  const passwd* entry = ::getpwuid(::getuid());
  return entry != nullptr ? "OK\n" + std::string(entry->pw_dir) : std::string();
}

TEST(UserLocations, HomeAndDataHomeRules) {
  struct Case {
    std::vector<std::string> environment;
    std::string mode;
    std::string expected;
  };
  // An absolute XDG_DATA_HOME wins, even without HOME; a relative or empty one is ignored and HOME
  // decides. HOME set to nothing still counts as set, hence the relative ".local/share". The last
  // two rows show that the data directory, unlike "home", is not looked up in the password
  // database when HOME is unset.
  const Case cases[] = {
      {{"HOME=/home/ann"}, "home", "OK\n/home/ann"},
      {{"HOME="}, "home", "OK\n"},
      {{"HOME=/home/ann"}, "appshome", "OK\n/home/ann/.config"},
      {{"HOME=/home/ann"}, "datahome", "OK\n/home/ann/.local/share"},
      {{"HOME="}, "datahome", "OK\n.local/share"},
      {{"HOME=/home/ann", "XDG_DATA_HOME=/data/xdg"}, "datahome", "OK\n/data/xdg"},
      {{"HOME=/home/ann", "XDG_DATA_HOME=relative/xdg"}, "datahome", "OK\n/home/ann/.local/share"},
      {{"HOME=/home/ann", "XDG_DATA_HOME="}, "datahome", "OK\n/home/ann/.local/share"},
      {{"XDG_DATA_HOME=/data/xdg"}, "datahome", "OK\n/data/xdg"},
      {{}, "datahome", "ERR User data home directory could not be determined"},
      {{"XDG_DATA_HOME=relative"}, "datahome", "ERR User data home directory could not be determined"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(probe(c.environment, c.mode), c.expected) << c.mode << " " << ::testing::PrintToString(c.environment);
  }
}

TEST(UserLocations, HomeFallsBackToPasswordDatabase) {
  const std::string expected = passwordHome();
  const std::string output = probe({}, "home");
  if (expected.empty()) {
    // Compares only the start, since more text may follow the message.
    EXPECT_EQ(output.rfind("ERR User home directory could not be determined", 0), 0u) << output;
  } else {
    EXPECT_EQ(output, expected);
  }
}

TEST(ProgramLocations, ExecutablePathIsTheRunningProgram) {
  EXPECT_EQ(qarn::sys::executablePath().string(), selfPath());
  EXPECT_EQ(probe({}, "exe"), "OK\n" + selfPath());
  EXPECT_TRUE(qarn::sys::executablePath().is_absolute());
}

TEST(ProgramLocations, ModulePathIsTheStaticallyLinkedExecutable) {
  // Both sides are resolved first, so a symbolic link or a different spelling of the same file
  // does not fail the test.
  EXPECT_EQ(std::filesystem::canonical(qarn::sys::modulePath().string()), std::filesystem::canonical(selfPath()));
}

/// A copy of the test program under a folder whose path is longer than the first link buffer.
class LongPathCopy : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/qarn-sysutils-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    root_ = pattern;
    std::filesystem::path folder = root_;
    // Each folder name stays below the usual limit of 255 bytes for one name, so length has to
    // come from depth: six times 241 characters with the slash is 1446, and root and file name
    // bring the path to 1485.
    for (int i = 0; i < 6; ++i) {
      folder /= std::string(240, static_cast<char>('a' + i));
    }
    std::filesystem::create_directories(folder);
    program_ = folder / "sysutils-copy";
    std::filesystem::copy_file(selfPath(), program_);
    // Guards the premise of the test: with a shorter path it would pass without trying the long
    // case.
    ASSERT_GT(program_.string().size(), 1024u);
  }
  void TearDown() override { std::filesystem::remove_all(root_); }

  std::filesystem::path root_;
  std::filesystem::path program_;
};

TEST_F(LongPathCopy, ExecutablePathLongerThanTheFirstBufferIsReadWhole) {
  // The program name passed is "copy", so the full path in the answer cannot have come from the
  // argument list.
  const auto result = runChild(program_.string(), {"copy"}, {}, "exe");
  EXPECT_EQ(result.output, "OK\n" + program_.string());
}

TEST(ProgramArguments, SplitAtNulBytesAndReadWhole) {
  const std::string longArgument(100000, 'q');
  // The child prints each argument as length, colon and text, which makes the empty third argument
  // visible as "0:". The long one stays under the 128 KiB that Linux allows for a single argument.
  const auto result = runChild(selfPath(), {"prog", "two", "", "four", longArgument}, {}, "args");
  EXPECT_EQ(result.output, "OK\n4:prog\n3:two\n0:\n4:four\n100000:" + longArgument + "\n");
}

TEST(ProgramArguments, CommandLineLongerThanAPageIsNotCut) {
  std::vector<std::string> arguments{"prog"};
  std::string expected = "OK\n4:prog\n";
  // Forty arguments of 3000 bytes make about 120,000 bytes in total, though each alone is smaller
  // than a 4096-byte page. The changing letter exposes a piece that is lost or out of place.
  for (int i = 0; i < 40; ++i) {
    arguments.emplace_back(3000, static_cast<char>('a' + i % 26));
    expected += "3000:" + arguments.back() + "\n";
  }
  EXPECT_EQ(runChild(selfPath(), arguments, {}, "args").output, expected);
}

TEST(NativeNames, SharedLibraryAndExecutableNames) {
  struct Case {
    const char* path;
    const char* expected;
  };
  // Prefix and suffix go on the last path element only; the folders before it stay as they are.
  const Case cases[] = {{"plugins/codec", "plugins/libcodec.so"},
                        {"codec", "libcodec.so"},
                        {"/codec", "/libcodec.so"},
                        {"/a/b/codec", "/a/b/libcodec.so"}};
  for (const auto& c : cases) {
    EXPECT_EQ(qarn::sys::toNativeSharedLibraryPath(c.path).string(), c.expected) << c.path;
  }
  EXPECT_EQ(qarn::sys::toNativeSharedLibraryFileName("codec"), "libcodec.so");
  EXPECT_EQ(qarn::sys::toNativeExecutableFileName("tool"), "tool");
  EXPECT_EQ(qarn::sys::toNativeExecutablePath("bin/tool").string(), "bin/tool");
  EXPECT_EQ(qarn::sys::allAppsHome().string(), "/etc");
}

TEST(TalvekLocations, UndefinedOnThisPlatform) {
  using Getter = boost::filesystem::path (*)(boost::system::error_code&);
  // The getters are overloaded and one takes an extra flag, so lambdas bring them to one
  // signature; without captures they convert to plain function pointers.
  const Getter withCode[] = {
      [](boost::system::error_code& ec) { return qarn::sys::talvekAcqDataPath(ec); },
      [](boost::system::error_code& ec) { return qarn::sys::talvekMethodDataPath(ec); },
      [](boost::system::error_code& ec) { return qarn::sys::talvekSystemDataPath(true, ec); },
  };
  for (const auto getter : withCode) {
    boost::system::error_code ec;
    EXPECT_TRUE(getter(ec).empty());
    // In the generic category on Linux, 38 is ENOSYS, "function not implemented".
    EXPECT_EQ(ec.value(), 38);
    EXPECT_EQ(ec.category(), boost::system::generic_category());
  }
  struct Throwing {
    boost::filesystem::path (*call)();
    std::string text;
  };
  const Throwing throwing[] = {
      {[] { return qarn::sys::talvekAcqDataPath(); }, "Talvek acquisition data path is not defined for this OS"},
      {[] { return qarn::sys::talvekMethodDataPath(); }, "Talvek method data path is not defined for this OS"},
      {[] { return qarn::sys::talvekSystemDataPath(true); }, "Talvek system data path is not defined for this OS"},
  };
  for (const auto& t : throwing) {
    try {
      t.call();
      ADD_FAILURE() << t.text;
    } catch (const boost::system::system_error& e) {
      EXPECT_EQ(e.code().value(), 38);
      // system_error appends ": " and the code's own message to the given text, so the expected
      // string is built from the same code rather than from a fixed wording.
      EXPECT_EQ(std::string(e.what()), t.text + ": " + e.code().message());
    }
  }
}

}  // namespace
