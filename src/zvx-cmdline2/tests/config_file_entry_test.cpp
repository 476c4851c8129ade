// "--write" and "--readconfig" of the program entry, run in child processes with the test workflow.

#include "child_run.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <boost/algorithm/string/predicate.hpp>
#include <boost/algorithm/string/replace.hpp>

#include <string>
#include <vector>

namespace zvx_test {
namespace {

using testing::ElementsAre;
using testing::HasSubstr;
using testing::IsEmpty;
using testing::Not;

std::string const writtenByDefault =
    "chargeLimit=4\n"
    "analysisDirectory=/data/run.d\n"
    "Source.ratio=0.25\n"
    "Source.masses=(1.5,2.25)\n"
    "Source.mask=(1,0)\n"
    "Source.labels=(a,b)\n"
    "Source.intensity=1.5\n"
    "Source.enabled=1\n"
    "Source.count=7\n"
    "Source.charges=(1,2;3)\n"
    "Sink.raiseOn=-1\n"
    "Sink.raise=()\n"
    "readconfig=zvx.config\n"
    "write\n"
    "ff=3d\n";

std::vector<std::string> const writeArgs = {"--ff", "3d", "--analysisDirectory", "/data/run.d", "--Source.count", "7",
                                            "--write"};

std::string flatRecord(RunResult const& r) {
  for (auto const& message : r.entryRecords("INFO "))
    if (boost::starts_with(message, "parameters (flat):\n")) return message;
  return {};
}

std::string itemsLine(std::string const& count) { return "  Source [NUM PROCESSED ITEMS = " + count + ";"; }

TEST(ConfigFileEntry, WriteStoresEveryOptionNewestFirstAndStops) {
  TempDir dir;
  // The file named by "--readconfig" is not read on the write path.
  writeFile(dir.file("bad.cfg"), "Source.count=many\n");
  std::vector<std::string> args = writeArgs;
  args.insert(args.end(), {"--readconfig", "bad.cfg"});
  auto r = runEntry(dir, args);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "Setting parameters...\nWrote every key with its value to '" + dir.file("zvx.config") + "'.\n");
  EXPECT_EQ(r.err, "");
  std::string expected = writtenByDefault;
  boost::replace_first(expected, "readconfig=zvx.config", "readconfig=bad.cfg");
  EXPECT_EQ(readFile(dir.file("zvx.config")), expected);
  EXPECT_THAT(r.entryRecords("ERROR"), IsEmpty());
}

TEST(ConfigFileEntry, WriteNeverReplacesAnExistingEntry) {
  {
    TempDir dir;
    writeFile(dir.file("zvx.config"), "keep\n");
    auto r = runEntry(dir, writeArgs);
    // Refused, naming the file: a run that meant to write it must not go on with an older one.
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "Setting parameters...\nConfig file '" + dir.file("zvx.config") +
                         "' exists already: not written. Remove it or run --write in another folder.\n");
    EXPECT_EQ(readFile(dir.file("zvx.config")), "keep\n");
  }
  {
    // A dangling symbolic link counts as an entry: nothing is created where it points.
    TempDir dir;
    boost::filesystem::create_symlink(dir.file("elsewhere"), dir.file("zvx.config"));
    auto r = runEntry(dir, writeArgs);
    EXPECT_EQ(r.status, 1);
    EXPECT_THAT(r.out, HasSubstr("Config file '" + dir.file("zvx.config") + "' exists already: not written."));
    EXPECT_FALSE(boost::filesystem::exists(dir.file("elsewhere")));
  }
}

TEST(ConfigFileEntry, WriteThatCannotCreateTheFileFails) {
  TempDir dir;
  // No file can be created in /proc, whatever the user's rights.
  auto r = runEntry(dir, writeArgs, {}, "/proc");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "Setting parameters...\nCould not open output stream for config file '/proc/zvx.config'.\n");
  EXPECT_EQ(r.err, "");
}

TEST(ConfigFileEntry, WrittenFileReadBackGivesTheSameParameters) {
  TempDir dir;
  ASSERT_EQ(runEntry(dir, writeArgs).status, 0);
  auto direct = runEntry(dir, {"--ff", "3d", "--analysisDirectory", "/data/run.d", "--Source.count", "7"});
  // "ff", "write" and "readconfig" lines of the file change nothing: the command line decided.
  auto readBack = runEntry(dir, {"--ff", "4d", "--readconfig", "zvx.config"});
  EXPECT_EQ(readBack.status, 0);
  EXPECT_THAT(readBack.out, HasSubstr("Test4d\n" + itemsLine("7")));
  EXPECT_FALSE(flatRecord(direct).empty());
  EXPECT_EQ(flatRecord(readBack), flatRecord(direct));
}

/// The lines of the log's flat dump of the parameters, without its heading.
std::string dumpedLines(RunResult const& r) {
  std::string lines = flatRecord(r);
  boost::replace_first(lines, "parameters (flat):\n", "");
  return lines;
}

// The log's flat dump is a configuration file: read back with --readconfig it sets every key
// without a complaint (every value type of the command line: bools, numbers, texts, lists, lists
// of lists) and gives the same dump again.
TEST(ConfigFileEntry, TheLoggedParametersReadBackAsAConfigurationFile) {
  TempDir dir;
  auto first = runEntry(dir, {"--ff", "3d", "--analysisDirectory", "/data/run.d", "--chargeLimit", "7", "--Source.masses",
                              "(3.5,0.1)", "--Source.labels", "(x,y z)", "--Source.mask", "(0,1,1)", "--Source.charges",
                              "(1;2,3)", "--Source.ratio", "0.123456789", "--Source.enabled", "0"});
  ASSERT_EQ(first.status, 0) << first.out;
  std::string const lines = dumpedLines(first);
  EXPECT_THAT(lines, HasSubstr("\nSource.enabled=0\n"));
  // Numbers in their shortest exact form (Source.ratio is a float).
  EXPECT_THAT(lines, HasSubstr("\nSource.ratio=0.12345679\n"));
  writeFile(dir.file("dumped.cfg"), lines);
  auto again = runEntry(dir, {"--ff", "3d", "--readconfig", "dumped.cfg"});
  EXPECT_EQ(again.status, 0) << again.out;
  EXPECT_THAT(again.records("qarn.cmdline.readconfig", "WARN "), IsEmpty());
  EXPECT_THAT(again.entryRecords("ERROR"), IsEmpty());
  EXPECT_EQ(flatRecord(again), flatRecord(first));
}

class ProgramDump : public testing::TestWithParam<std::string> {};

// The same for every key of each finder of the program: the run stops at its missing directory,
// after the dump, and the run from the dumped file stops there too, with the same dump.
TEST_P(ProgramDump, ReadsBackAsAConfigurationFile) {
  TempDir dir;
  std::string const config = GetParam() == "4d" ? ZVX_EXAMPLE_CONFIG : ZVX_EXAMPLE_3D_CONFIG;
  auto first = runChild(ZVX_PROGRAM, dir, {"--ff", GetParam(), "--readconfig", config});
  std::string const lines = dumpedLines(first);
  ASSERT_FALSE(lines.empty()) << first.out << first.err;
  writeFile(dir.file("dumped.cfg"), lines);
  auto again = runChild(ZVX_PROGRAM, dir, {"--ff", GetParam(), "--readconfig", "dumped.cfg"});
  EXPECT_EQ(again.status, 1);
  auto const errors = again.entryRecords("ERROR");
  ASSERT_FALSE(errors.empty());
  EXPECT_THAT(errors.front(), HasSubstr("FileDoesntExist")) << errors.front();
  EXPECT_THAT(again.records("qarn.cmdline.readconfig", "WARN "), IsEmpty());
  EXPECT_EQ(flatRecord(again), flatRecord(first));
}

INSTANTIATE_TEST_SUITE_P(Finders, ProgramDump, testing::Values("3d", "4d"));

TEST(ConfigFileEntry, FileValuesWinAndUnmatchedLinesAreReported) {
  TempDir dir;
  writeFile(dir.file("run.cfg"),
            "# a comment\n"
            "\n"
            "Source.count=4\n"
            "analysisDirectory=/from/file.d\n"
            "nosuch=1\n"
            "Source.enabled = 0\n"
            "Source.enabel=0\n");
  auto r = runEntry(dir, {"--ff", "3d", "--Source.count", "2", "--readconfig", "run.cfg"});
  EXPECT_EQ(r.status, 0);
  EXPECT_THAT(r.out, Not(HasSubstr("required argument not set")));
  EXPECT_THAT(r.out, HasSubstr(itemsLine("4")));
  EXPECT_THAT(flatRecord(r), HasSubstr("\nanalysisDirectory=/from/file.d\n"));
  EXPECT_THAT(r.records("qarn.cmdline.readconfig", "WARN "),
              ElementsAre("'--nosuch=1' in config file does not match any command line parameter key and is ignored.",
                          "'--Source.enabled = 0' in config file does not match any command line parameter key and is "
                          "ignored. Did you mean Source.enabled?",
                          "'--Source.enabel=0' in config file does not match any command line parameter key and is "
                          "ignored. Did you mean Source.enabled?"));
}

TEST(ConfigFileEntry, UnusableConfigFileNamesFailTheRunNamingTheFile) {
  struct Case {
    std::string name;
    std::string what;
  };
  std::vector<Case> const cases = {
      {"nope.cfg", "Config file 'nope.cfg' (given by --readconfig) does not exist."},
      {"sub", "Config file 'sub' (given by --readconfig) cannot be read: it is a directory."},
  };
  for (auto const& c : cases) {
    TempDir dir;
    boost::filesystem::create_directory(dir.file("sub"));
    auto r = runEntry(dir, {"--ff", "3d", "--analysisDirectory", "/d", "--readconfig", c.name});
    EXPECT_EQ(r.status, 1) << c.name;
    // Nothing else is looked at: no required key is reported missing, no node runs.
    EXPECT_EQ(r.out, "Setting parameters...\n") << c.name;
    auto const errors = r.entryRecords("ERROR");
    ASSERT_EQ(errors.size(), 3u) << c.name;
    EXPECT_EQ(errors[1], "what() = " + c.what) << c.name;
  }
}

TEST(ConfigFileEntry, AnEmptyRequiredKeyIsNotSet) {
  // "--write" writes an unset text key as "key="; read back it is no value (not the working
  // directory), and the failure names the key with the other required keys given nowhere.
  TempDir dir;
  writeFile(dir.file("run.cfg"), "analysisDirectory=\nSource.count=2\n");
  auto r = runEntry(dir, {"--ff", "3d", "--readconfig", "run.cfg"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "Setting parameters...\n");
  auto const errors = r.entryRecords("ERROR");
  ASSERT_EQ(errors.size(), 3u);
  EXPECT_EQ(errors[1], "what() = required key not set: analysisDirectory (give it as --analysisDirectory <value>, or as "
                       "analysisDirectory=<value> in the --readconfig file)");
  EXPECT_THAT(r.entryRecords("WARN "), ElementsAre("required argument not set: analysisDirectory"));
}

TEST(ConfigFileEntry, ConfigFileIsReadOnlyWhenNamed) {
  TempDir dir;
  writeFile(dir.file("zvx.config"), "Source.count=many\n");
  auto r = runEntry(dir, {"--ff", "3d", "--analysisDirectory", "/d"});
  EXPECT_EQ(r.status, 0);
  EXPECT_THAT(r.out, HasSubstr(itemsLine("3")));
}

TEST(ConfigFileEntry, BadConfigFilesFailTheRun) {
  struct Case {
    std::string name;
    std::string what;
  };
  std::vector<Case> const cases = {
      {"unreadable value", "Source.count"},
      {"too large", "is too large"},
  };
  for (auto const& c : cases) {
    TempDir dir;
    writeFile(dir.file("run.cfg"), "Source.count=many\n");
    if (c.name == "too large") boost::filesystem::resize_file(dir.file("run.cfg"), 17u * 1024u * 1024u);
    auto r = runEntry(dir, {"--ff", "3d", "--analysisDirectory", "/d", "--readconfig", "run.cfg"});
    EXPECT_EQ(r.status, 1) << c.name;
    EXPECT_THAT(r.out, Not(HasSubstr("Running workflow"))) << c.name;
    EXPECT_EQ(r.err, "") << c.name;
    auto const errors = r.entryRecords("ERROR");
    ASSERT_EQ(errors.size(), 3u) << c.name;
    EXPECT_THAT(errors[1], HasSubstr(c.what)) << c.name;
  }
}

}  // namespace
}  // namespace zvx_test
