// What a user sees on the console when a run fails, with the shipped logging configuration: the
// failure's line (what failed, the file, the reason) and one line naming the log file, which holds
// the details (where the failure was raised, its stack trace). The program reports at once: it
// never waits for addr2line, which needs seconds for this executable, before it ends.
// And the line "Running workflow..." is ended before a log line is written after it.

#include "child_run.hpp"
#include "example_run.hpp"

#include <qdxsynth/generator.hpp>
#include <sqlite/cppsqlite3_db.hpp>
#include <tdfsynth/generator.hpp>

#include <boost/filesystem.hpp>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace zvx_test {
namespace {

using testing::HasSubstr;
using testing::Not;

std::vector<std::string> linesOf(std::string const& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

/// Lines of a stack trace or of its symbolisation, which belong in the log file only.
bool looksLikeTraceLine(std::string const& line) {
  for (char const* mark : {" at line ", "StackTraceTag", "addr2line", "diagnostic_information", "Dynamic exception type"})
    if (line.find(mark) != std::string::npos) return true;
  return false;
}

struct ConsoleRun {
  RunResult result;
  double seconds = 0;
  std::string logFile;
  std::string log;
};

/// The shipped program with its own logging configuration, its log file in `dir`.
ConsoleRun runShipped(TempDir const& dir, std::vector<std::string> const& args) {
  ConsoleRun run;
  run.logFile = dir.file("zvx-cmdline2.log");
  auto const start = std::chrono::steady_clock::now();
  run.result = runChild(ZVX_PROGRAM, dir, args, {{"QARN_LOGGING_LOGCONF_PATH", ""}, {"ZVX_CMDLINE2_LOG_DIR", dir.path().string()}});
  run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  run.log = readFile(run.logFile);
  return run;
}

void expectConsoleOfAFailure(ConsoleRun const& run, std::size_t maxErrorLines) {
  EXPECT_EQ(run.result.status, 1) << run.result.out << run.result.err;
  auto const errLines = linesOf(run.result.err);
  EXPECT_LE(errLines.size(), maxErrorLines) << run.result.err;
  ASSERT_FALSE(errLines.empty());
  EXPECT_THAT(errLines.back(), testing::EndsWith("details: see the log file " + run.logFile)) << run.result.err;
  for (auto const& line : linesOf(run.result.out + run.result.err)) EXPECT_FALSE(looksLikeTraceLine(line)) << line;
  // Loose on purpose (the machine may be loaded): a program that waited for addr2line to load the
  // executable's debug information would take several seconds.
  EXPECT_LT(run.seconds, 2.5 * sanitizerSlowdown);
}

TEST(FailureConsole, AMissingDirectoryIsOneLinePlusWhereTheDetailsAre) {
  TempDir dir;
  std::string const missing = dir.file("missing.d");
  auto const run = runShipped(dir, {"--ff", "4d", "--readconfig", writeConfig(dir, missing)});
  expectConsoleOfAFailure(run, 2);
  EXPECT_LE(linesOf(run.result.out + run.result.err).size(), 3u) << run.result.out << run.result.err;
  EXPECT_EQ(run.result.out, "Setting parameters...\n");
  EXPECT_THAT(run.result.err, HasSubstr("FileDoesntExist"));
  EXPECT_THAT(run.result.err, HasSubstr(missing));
  // The details are in the log file: the records of the failure, with the stack trace.
  auto const logHas = [&run](std::string const& text) { return run.log.find(text) != std::string::npos; };
  EXPECT_TRUE(logHas("[ERROR] qarn.zvx.cmdline: *** FileDoesntExist ("));
  EXPECT_TRUE(logHas("[ERROR] qarn.zvx.cmdline: what() = "));
  EXPECT_TRUE(logHas("[ERROR] qarn.zvx.cmdline: boost::diagnostic_information() = "));
  EXPECT_TRUE(logHas("[qarn::diag::StackTraceTag*] = "));
  EXPECT_FALSE(logHas("details: see the log file"));
}

// A folder that holds no acquisition: the run fails, and its log goes to the user's state folder,
// not into the folder it was given.
TEST(FailureConsole, AFolderWithoutAnAcquisitionKeepsNoLogOfTheRun) {
  TempDir dir;
  std::string const folder = dir.file("nothing.d");
  boost::filesystem::create_directories(folder);
  std::string const state = dir.file("state");
  auto const r = runChild(ZVX_PROGRAM, dir, {"--ff", "4d", "--readconfig", writeConfig(dir, folder)},
                          {{"QARN_LOGGING_LOGCONF_PATH", ""}, {"ZVX_CMDLINE2_LOG_DIR", ""}, {"XDG_STATE_HOME", state}});
  EXPECT_EQ(r.status, 1) << r.out << r.err;
  EXPECT_FALSE(boost::filesystem::exists(folder + "/zvx-cmdline2.log"));
  EXPECT_TRUE(boost::filesystem::exists(state + "/zvx-cmdline2/zvx-cmdline2.log"));
  EXPECT_THAT(r.err, HasSubstr(state + "/zvx-cmdline2/zvx-cmdline2.log"));
}

struct DamagedStoreCase {
  std::string name;
  std::function<void(tdfsynth::DamageOptions&)> switches;
  std::string sql;
  /// Text the console must show (the reason, the place).
  std::string shown;
  /// Whether the failure carries a stack trace (an exception raised with its origin), which the
  /// log file must then hold.
  bool traced;
};

void PrintTo(DamagedStoreCase const& c, std::ostream* os) { *os << c.name; }

class DamagedStoreConsole : public testing::TestWithParam<DamagedStoreCase> {};

TEST_P(DamagedStoreConsole, IsAtMostThreeLinesWithTheDetailsInTheLogFile) {
  DamagedStoreCase const& c = GetParam();
  TempDir dir;
  tdfsynth::Options options;
  options.seed = 7;
  if (c.switches) c.switches(options.damage);
  std::string const directory = tdfsynth::generate(options, dir.path().string() + "/run.d").dDirectory.string();
  if (!c.sql.empty()) {
    CppSQLite3DB db;
    db.open(directory + "/analysis.tdf", CppSQLite3DB::OpenMode::ReadWrite);
    db.execDML(c.sql.c_str());
  }
  auto const run = runShipped(dir, {"--ff", "4d", "--readconfig", writeConfig(dir, directory)});
  // The log file of a run lies in its acquisition directory.
  ConsoleRun withLog = run;
  withLog.logFile = directory + "/zvx-cmdline2.log";
  withLog.log = readFile(withLog.logFile);
  if (withLog.log.empty()) withLog = run;
  expectConsoleOfAFailure(withLog, 3);
  EXPECT_THAT(run.result.err, HasSubstr(c.shown));
  // Every console line of the failure is in the log file too.
  for (auto const& line : linesOf(run.result.err)) {
    if (line.find("details: see the log file") != std::string::npos) continue;
    EXPECT_NE(withLog.log.find(line), std::string::npos) << line;
  }
  if (c.traced) {
    EXPECT_NE(withLog.log.find("boost::diagnostic_information() = "), std::string::npos);
    EXPECT_NE(withLog.log.find("[qarn::diag::StackTraceTag*] = "), std::string::npos);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Faults, DamagedStoreConsole,
    testing::Values(DamagedStoreCase{"FrameWithoutTimsId", [](tdfsynth::DamageOptions& d) { d.nullTimsId = true; }, "",
                                     "analysis.tdf_bin, frame 13", true},
                    DamagedStoreCase{"NegativeC1", nullptr, "UPDATE MzCalibration SET C1 = -1", "run.d", false},
                    // Found while the parameters are derived: the failure leaves the program as an exception.
                    DamagedStoreCase{"FramesTableMissing", nullptr, "DROP TABLE Frames", "analysis.tdf", true}),
    [](auto const& info) { return info.param.name; });

/// A mistake of the user's: the console names its cause (the file, the key, the value or the
/// finder) in at most three lines besides "Setting parameters...", and the details are in the
/// log file.
struct CauseCase {
  std::string name;
  /// The arguments, with "DIR" replaced by the test's folder.
  std::vector<std::string> args;
  /// Prepares the test's folder (files the arguments name) and returns more arguments.
  std::function<std::vector<std::string>(TempDir const&)> prepare;
  int status;
  /// Text the console must show: the cause ("DIR" replaced as in the arguments).
  std::string shown;
  /// Whether the failure goes through the failure report (details in the log file).
  bool reported;
};

void PrintTo(CauseCase const& c, std::ostream* os) { *os << c.name; }

class CauseOnTheConsole : public testing::TestWithParam<CauseCase> {};

TEST_P(CauseOnTheConsole, IsNamedInAtMostThreeLines) {
  CauseCase const& c = GetParam();
  TempDir dir;
  auto const inDir = [&dir](std::string text) {
    if (auto const at = text.find("DIR"); at != std::string::npos) text.replace(at, 3, dir.path().string());
    return text;
  };
  std::vector<std::string> args;
  for (auto const& arg : c.args) args.push_back(inDir(arg));
  if (c.prepare)
    for (auto const& arg : c.prepare(dir)) args.push_back(arg);
  auto const run = runShipped(dir, args);
  EXPECT_EQ(run.result.status, c.status) << run.result.out << run.result.err;
  std::string console = run.result.out + run.result.err;
  std::vector<std::string> lines;
  for (auto const& line : linesOf(console))
    if (line != "Setting parameters...") lines.push_back(line);
  EXPECT_LE(lines.size(), 3u) << console;
  EXPECT_THAT(console, HasSubstr(inDir(c.shown)));
  for (auto const& line : lines) EXPECT_FALSE(looksLikeTraceLine(line)) << line;
  // A key's declaration (its description, its default value) belongs in the log file.
  EXPECT_THAT(console, Not(HasSubstr("\"desc\":")));
  if (c.reported) {
    ASSERT_FALSE(lines.empty());
    EXPECT_THAT(lines.back(), testing::EndsWith("details: see the log file " + run.logFile)) << console;
    EXPECT_THAT(run.log, HasSubstr("boost::diagnostic_information() = "));
  }
}

/// A configuration file "run.cfg" of these lines.
std::function<std::vector<std::string>(TempDir const&)> configOf(std::string const& lines) {
  return [lines](TempDir const& dir) {
    writeFile(dir.file("run.cfg"), lines);
    return std::vector<std::string>{"--readconfig", dir.file("run.cfg")};
  };
}

/// A configuration with every required key of the finder for a folder "run.d" holding `file`.
std::function<std::vector<std::string>(TempDir const&)> acquisitionHolding(std::string const& example, std::string const& file) {
  return [example, file](TempDir const& dir) {
    std::string const directory = dir.file("run.d");
    boost::filesystem::create_directories(directory);
    writeFile(directory + "/" + file, "x");
    return std::vector<std::string>{"--readconfig", writeConfigFrom(example, dir, directory)};
  };
}

INSTANTIATE_TEST_SUITE_P(
    Mistakes, CauseOnTheConsole,
    testing::Values(
        CauseCase{"ConfigFileMissing", {"--ff", "4d", "--readconfig", "DIR/nope.cfg"}, nullptr, 1,
                  "Config file 'DIR/nope.cfg' (given by --readconfig) does not exist.", true},
        CauseCase{"ConfigFileIsAFolder", {"--ff", "3d", "--readconfig", "DIR"}, nullptr, 1,
                  "(given by --readconfig) cannot be read: it is a directory.", true},
        CauseCase{"FinderUnknown", {"--ff", "5d", "--analysisDirectory", "DIR"}, nullptr, 1,
                  "argument --ff: '5d' is not one of 3d, 4d", false},
        CauseCase{"FinderInUpperCase", {"--ff", "4D", "--analysisDirectory", "DIR"}, nullptr, 1,
                  "argument --ff: '4D' is not one of 3d, 4d", false},
        CauseCase{"OlderFormatForThe4dFinder", {"--ff", "4d"}, acquisitionHolding(ZVX_EXAMPLE_CONFIG, "analysis.qdx"), 1,
                  "'DIR/run.d' holds an older-format 3D acquisition (analysis.qdx), which the 4D finder cannot read: use --ff 3d",
                  true},
        CauseCase{"FrameStoreForThe3dFinder", {"--ff", "3d"}, acquisitionHolding(ZVX_EXAMPLE_3D_CONFIG, "analysis.tdf"), 1,
                  "'DIR/run.d' holds a 4D frame store (analysis.tdf), which the 3D finder cannot read: use --ff 4d", true},
        CauseCase{"ValueOutOfRange", {"--ff", "4d", "--PeltaWorkflow.Ms.ClusterDeisotoping.chargeMin", "0"}, nullptr, 1,
                  "Parameter 'PeltaWorkflow.Ms.ClusterDeisotoping.chargeMin': Value '0' does not meet constraint: in [1,10]",
                  true},
        CauseCase{"ValueOutOfRangeInTheFile", {"--ff", "3d"}, configOf("ZvxWorkflow.chargeMax=99\n"), 1,
                  "Parameter 'ZvxWorkflow.chargeMax': Value '99' does not meet constraint: in [", true},
        CauseCase{"WriteOverAnExistingFile", {"--ff", "4d", "--write"},
                  [](TempDir const& dir) {
                    writeFile(dir.file("zvx.config"), "keep\n");
                    return std::vector<std::string>{};
                  },
                  1, "Config file 'DIR/zvx.config' exists already: not written.", false},
        // "--option=value" reads as "--option value", for the program's options and its keys.
        CauseCase{"FinderUnknownInOneWord", {"--ff=5d", "--analysisDirectory", "DIR"}, nullptr, 1,
                  "argument --ff: '5d' is not one of 3d, 4d", false},
        CauseCase{"OptionsInOneWord", {"--ff=4d", "--readconfig=DIR/nope.cfg"}, nullptr, 1,
                  "Config file 'DIR/nope.cfg' (given by --readconfig) does not exist.", true},
        CauseCase{"KeyInOneWord", {"--ff=3d", "--analysisDirectory=DIR/missing.d"}, nullptr, 1,
                  "FileDoesntExist (Input directory DIR/missing.d does not exist", true},
        // An empty value for a required key gives it no value, on the command line as in a file.
        CauseCase{"RequiredKeyGivenEmpty", {"--ff", "4d", "--analysisDirectory", ""}, nullptr, 1,
                  "required key not set: analysisDirectory (give it as --analysisDirectory <value>", true},
        CauseCase{"RequiredKeyGivenEmptyInOneWord", {"--ff=3d", "--analysisDirectory="}, nullptr, 1,
                  "required key not set: analysisDirectory (give it as --analysisDirectory <value>", true},
        // As "--write" writes the unset directory: no value, not the working directory.
        CauseCase{"RequiredKeysNotGiven", {"--ff", "4d"}, configOf("analysisDirectory=\n"), 1,
                  "required key not set: analysisDirectory (give it as --analysisDirectory <value>, or as "
                  "analysisDirectory=<value> in the --readconfig file); not given either: "
                  "PeltaWorkflow.Ms.ClusterDeisotoping.chargeMax, PeltaWorkflow.Ms.ClusterDeisotoping.chargeMin",
                  true}),
    [](auto const& info) { return info.param.name; });

TEST(HelpConsole, WithoutAFinderIsTheProgramsUsageAndWriteSaysWhereItWrote) {
  TempDir dir;
  auto const help = runShipped(dir, {"--help"});
  EXPECT_EQ(help.result.status, 0);
  EXPECT_THAT(help.result.out, HasSubstr("zvx-cmdline2 --ff 4d --help"));
  EXPECT_THAT(help.result.out, HasSubstr("zvx-cmdline2 --ff 3d --help"));
  EXPECT_EQ(help.result.err, "");
  auto const written = runShipped(dir, {"--ff", "3d", "--write"});
  EXPECT_EQ(written.result.status, 0);
  EXPECT_EQ(written.result.out, "Setting parameters...\nWrote every key with its value to '" + dir.file("zvx.config") + "'.\n");
  EXPECT_THAT(readFile(dir.file("zvx.config")), HasSubstr("\nZvxWorkflow.chargeMin="));
}

/// One key's entry of a finder's help: its name and its description (without line breaks).
struct HelpEntry {
  std::string key;
  std::string description;
};

/// The entries of a help text: "   --<key> <type>" (continued on lines of six blanks), then the
/// description on lines of five blanks.
std::vector<HelpEntry> helpEntries(std::string const& help) {
  std::vector<HelpEntry> entries;
  bool inHeader = false;
  for (auto const& line : linesOf(help)) {
    if (line.rfind("   -", 0) == 0) {
      // "   --<key> <type>", "   --,  --ignore_rest", "   -h,  --help": the last "--" word names it.
      std::string key;
      std::istringstream words(line);
      for (std::string word; words >> word;)
        if (word.rfind("--", 0) == 0) key = word.substr(2);
      if (!key.empty() && key.back() == ',') key.pop_back();
      entries.push_back({key, ""});
      inHeader = true;
    } else if (!entries.empty() && inHeader && line.rfind("      ", 0) == 0) {
      continue;
    } else if (!entries.empty() && line.rfind("     ", 0) == 0 && line.size() > 5 && line[5] != ' ') {
      auto& description = entries.back().description;
      description += (description.empty() ? "" : " ") + line.substr(5);
      inHeader = false;
    } else {
      inHeader = false;
    }
  }
  return entries;
}

class FinderHelp : public testing::TestWithParam<std::string> {};

// The help is the usage alone, and every key's entry says what the key does and the value a run
// takes when the key is given nowhere: the value "--write" writes (a required key has none).
TEST_P(FinderHelp, ShowsEveryKeyWithItsDescriptionAndDefault) {
  TempDir dir;
  auto const help = runShipped(dir, {"--ff", GetParam(), "--help"});
  EXPECT_EQ(help.result.status, 0);
  EXPECT_EQ(help.result.err, "");
  EXPECT_THAT(help.result.out, testing::StartsWith("\nUSAGE: \n"));
  auto const written = runShipped(dir, {"--ff", GetParam(), "--write"});
  ASSERT_EQ(written.result.status, 0) << written.result.out;
  std::map<std::string, std::string> defaults;
  for (auto const& line : linesOf(readFile(dir.file("zvx.config")))) {
    auto const equals = line.find('=');
    defaults[line.substr(0, equals)] = equals == std::string::npos ? "" : line.substr(equals + 1);
  }
  std::set<std::string> const general{"ff", "write", "readconfig", "ignore_rest", "version", "help"};
  auto const entries = helpEntries(help.result.out);
  std::set<std::string> keys;
  for (auto const& entry : entries) {
    keys.insert(entry.key);
    EXPECT_FALSE(entry.description.empty()) << entry.key;
    if (general.count(entry.key) != 0) continue;
    auto const description = entry.description;
    ASSERT_EQ(defaults.count(entry.key), 1u) << entry.key;
    if (description.rfind("(required)  ", 0) == 0) {
      EXPECT_GT(description.size(), std::string("(required)  ").size()) << entry.key;
      EXPECT_THAT(description, Not(HasSubstr("(default: "))) << entry.key;
      continue;
    }
    std::string const value = defaults[entry.key].empty() ? "\"\"" : defaults[entry.key];
    EXPECT_THAT(description, testing::EndsWith("(default: " + value + ")")) << entry.key;
    EXPECT_FALSE(description.rfind("(default: ", 0) == 0) << entry.key << ": no description before the default";
  }
  // Every key that "--write" writes has its entry.
  for (auto const& [key, value] : defaults) {
    if (general.count(key) == 0) {
      EXPECT_EQ(keys.count(key), 1u) << key;
    }
  }
  EXPECT_EQ(keys.count("analysisDirectory"), 1u);
}

INSTANTIATE_TEST_SUITE_P(Finders, FinderHelp, testing::Values("3d", "4d"));

// The version needs no finder, and with one it is the same text.
TEST(VersionConsole, IsTheSameWithAndWithoutAFinder) {
  TempDir dir;
  auto const alone = runShipped(dir, {"--version"});
  EXPECT_EQ(alone.result.status, 0) << alone.result.err;
  EXPECT_EQ(alone.result.err, "");
  EXPECT_THAT(alone.result.out, HasSubstr(std::string(ZVX_PROGRAM) + "  version: "));
  EXPECT_THAT(alone.result.out, Not(HasSubstr("version: none")));
  for (std::string const finder : {"3d", "4d"}) {
    auto const withFinder = runShipped(dir, {"--ff", finder, "--version"});
    EXPECT_EQ(withFinder.result.status, 0);
    EXPECT_EQ(withFinder.result.out, alone.result.out) << finder;
    EXPECT_EQ(withFinder.result.err, "");
  }
}

// An older-format acquisition without MS/MS is a complete run with one INFO line that says so:
// no warning on the console or in the log file, as nothing of the MS/MS path is missing.
TEST(Ms1OnlyConsole, A3dRunWithoutMsmsWarnsOfNothing) {
  TempDir dir;
  qdxsynth::Options options;
  options.threads = 1;
  options.spectra = 60;
  options.features = 6;
  options.msmsPerCycle = 0;
  std::string const directory = qdxsynth::generate(options, dir.path().string() + "/run.d").dDirectory.string();
  auto const run = runShipped(dir, {"--ff", "3d", "--analysisDirectory", directory, "--ZvxWorkflow.substanceClass",
                                    "peptides", "--ZvxWorkflow.chargeMin", "1", "--ZvxWorkflow.chargeMax", "4",
                                    "--ZvxWorkflow.enableLockMass", "0",
                                    "--ZvxWorkflow.MSMSDeisotoping.relativeAbundanceThreshold", "0.01",
                                    "--MsmsSqliteOutput.enable", "1"});
  EXPECT_EQ(run.result.status, 0) << run.result.out << run.result.err;
  EXPECT_THAT(run.result.out, HasSubstr("  Done.\n"));
  // The generator plants a variable of a type the reader skips with a warning, in every
  // acquisition it writes: that warning belongs to the file, not to the missing MS/MS.
  auto const plantedVariable = [](std::string const& text) {
    return text.find("Variable Legacy_Flags has unsupported type") != std::string::npos;
  };
  for (auto const& line : linesOf(run.result.out + run.result.err)) {
    if (!plantedVariable(line)) {
      EXPECT_THAT(line, Not(HasSubstr("WARN"))) << line;
    }
  }
  std::size_t noMsmsLines = 0;
  for (auto const& record : parseLog(run.log)) {
    if (record.level == "WARN " && !plantedVariable(record.message)) ADD_FAILURE() << record.logger << ": " << record.message;
    if (record.message.find("holds no MS/MS spectra: its features come from the MS1 spectra alone.") != std::string::npos) {
      EXPECT_EQ(record.level, "INFO ");
      ++noMsmsLines;
    }
  }
  EXPECT_EQ(noMsmsLines, 1u) << run.log;
}

/// A logging configuration that writes every record from INFO on to standard error, as a console.
std::string consoleConfiguration(TempDir const& dir) {
  std::string const path = dir.file("console.xml");
  writeFile(path,
            "<qarn-logconf><sink name=\"console\" class=\"qarn.logging.StdErrSink\"/>"
            "<root level=\"INFO\"><sink ref=\"console\"/></root></qarn-logconf>");
  return path;
}

TEST(RunningWorkflowLine, IsCompletedByDoneWhenNothingIsWrittenInBetween) {
  TempDir dir;
  // The log records go to the log file only.
  auto r = runEntry(dir, {"--ff", "3d", "--analysisDirectory", "/data/run.d"}, {{consoleMergeVariable, "1"}});
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_THAT(r.out, HasSubstr("\nRunning workflow...  Done.\n")) << r.out;
}

TEST(RunningWorkflowLine, EndsBeforeALogLineAndDoneStandsOnALineOfItsOwn) {
  TempDir dir;
  std::string const config = consoleConfiguration(dir);
  // A continuing event is logged at WARN while the run executes; a failure ends the run.
  for (std::string const raise : {"(Noted)", "(exception)"}) {
    auto r = runEntry(dir, {"--ff", "3d", "--analysisDirectory", "/data/run.d", "--Sink.raiseOn", "0", "--Sink.raise", raise},
                      {{"QARN_LOGGING_LOGCONF_PATH", config}, {consoleMergeVariable, "1"}});
    EXPECT_THAT(r.out, HasSubstr("\nRunning workflow...\n")) << raise << "\n" << r.out;
    EXPECT_THAT(r.out, Not(HasSubstr("Running workflow...2"))) << r.out;
    if (raise == "(Noted)") {
      EXPECT_THAT(r.out, HasSubstr("\n  Done.\n")) << r.out;
    }
  }
}

}  // namespace
}  // namespace zvx_test
