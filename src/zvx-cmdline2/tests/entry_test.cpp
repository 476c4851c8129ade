// The program entry, run in child processes with the test workflow: a source of
// "Source.count" items and a sink that raises the events named in "Sink.raise" on item
// "Sink.raiseOn" (Noted: Continue, Skipped: SuppressOutput, Fatal: AbortWorkflow; "exception"
// and "database" throw).

#include "child_run.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <boost/algorithm/string/predicate.hpp>

#include <string>
#include <vector>

namespace zvx_test {
namespace {

using testing::ElementsAre;
using testing::HasSubstr;
using testing::IsEmpty;
using testing::Not;
using testing::StartsWith;

std::vector<std::string> withDirectory(std::vector<std::string> args) {
  args.insert(args.begin(), {"--ff", "3d", "--analysisDirectory", "/data/run.d"});
  return args;
}

/// The timing table of the test workflow; a node without items collects no statistics and is left out.
std::string timingTable(std::string const& workflow, std::string const& sourceItems, std::string const& sinkItems) {
  // "Ts" stands where maskTimes has replaced a measured time, so the table can be compared only
  // with masked output. The closing newline after the last node line gives the blank line that
  // ends the table.
  std::string table = "Time statistics (only listing nodes that collect such statistics):\n" + workflow + "\n";
  // An empty count drops the whole line of that node instead of printing a count of zero.
  if (!sourceItems.empty()) table += "  Source [NUM PROCESSED ITEMS = " + sourceItems + "; AVG WALLTIME PER ITEM = Ts]\n";
  if (!sinkItems.empty()) table += "  Sink [NUM PROCESSED ITEMS = " + sinkItems + "; AVG WALLTIME PER ITEM = Ts]\n";
  return table + "\n";
}

// Finds the record by its heading instead of its position among the INFO records. Without such a
// record the result is empty, so a comparison with the expected text fails instead of reading past
// the end.
std::string flatRecord(RunResult const& r) {
  for (auto const& message : r.entryRecords("INFO "))
    if (boost::starts_with(message, "parameters (flat):\n")) return message;
  return {};
}

TEST(ProgramEntry, WithoutFinderChoiceStopsBeforeAnythingElse) {
  // The option name is matched exactly, so "--FF" and "-ff" do not count as a choice, and neither
  // does an "--ff" that has no word after it.
  std::vector<std::vector<std::string>> const cases = {
      {},
      {"--ff"},
      {"--analysisDirectory", "/d"},
      {"--FF", "4d", "--analysisDirectory", "/d"},
      {"-ff", "4d", "--analysisDirectory", "/d"},
      {"--analysisDirectory", "/d", "--ff"},
  };
  for (auto const& args : cases) {
    TempDir dir;
    auto r = runEntry(dir, args);
    // front() on an empty vector is undefined, hence the separate text for the call without
    // arguments.
    std::string const shown = args.empty() ? "(none)" : args.front() + " ...";
    EXPECT_EQ(r.status, 1) << shown;
    // The message goes plainly to standard error and standard output stays empty: the finder is
    // decided before "Setting parameters..." is printed, so the error records of later failures do
    // not apply here.
    EXPECT_EQ(r.err, "argument --ff [3d|4d] missing\n") << shown;
    EXPECT_EQ(r.out, "") << shown;
  }
}

// This report needs a command line on which no --ff pair names a finder. With a valid pair
// elsewhere, as in "--ff 5d --ff 3d", the program gets as far as setting the parameters and fails
// there, which FailuresAreLoggedAsErrorRecordsAndExitWithOne covers.
TEST(ProgramEntry, AFinderWordOutside3dAnd4dIsNamed) {
  struct Case {
    std::vector<std::string> args;
    std::string word;
  };
  // The comparison is case-sensitive: "4D" is refused although "4d" is a finder.
  std::vector<Case> const cases = {
      {{"--ff", "5d", "--analysisDirectory", "/d"}, "5d"},
      {{"--ff", "4D", "--analysisDirectory", "/d"}, "4D"},
      // The first word that names no finder is the one reported.
      {{"--ff", "three", "--ff", "x"}, "three"},
  };
  for (auto const& c : cases) {
    TempDir dir;
    auto r = runEntry(dir, c.args);
    EXPECT_EQ(r.status, 1) << c.word;
    EXPECT_EQ(r.err, "argument --ff: '" + c.word + "' is not one of 3d, 4d\n") << c.word;
    EXPECT_EQ(r.out, "") << c.word;
  }
}

TEST(ProgramEntry, CompleteRunPrintsStagesAndTimingTable) {
  struct Case {
    std::vector<std::string> args;
    std::string workflow;
    std::string items;
  };
  // The finder word selects the workflow whose name heads the table (3d gives Test3d, 4d gives
  // Test4d), wherever the pair stands among the options. The first case gives no count and gets 3,
  // the default of Source.count that later tests rely on too.
  std::vector<Case> const cases = {
      {{"--ff", "3d", "--analysisDirectory", "/d"}, "Test3d", "3"},
      {{"--analysisDirectory", "/d", "--ff", "4d", "--Source.count", "5"}, "Test4d", "5"},
      // "--ff 5d" does not decide; the later pair does.
      {{"--Source.count", "1", "--ff", "4d", "--analysisDirectory", "/d"}, "Test4d", "1"},
      // Nothing produced: the sink collects no statistics and is not listed.
      {{"--ff", "3d", "--analysisDirectory", "/d", "--Source.enabled", "0"}, "Test3d", ""},
  };
  for (auto const& c : cases) {
    TempDir dir;
    auto r = runEntry(dir, c.args);
    EXPECT_EQ(r.status, 0) << c.workflow << " " << c.items;
    // The whole output is compared, so an unexpected line anywhere fails the case. One count
    // serves both nodes because without events the sink finishes each item that the source
    // produced.
    EXPECT_EQ(maskTimes(r.out), "Setting parameters...\nRunning workflow...  Done.\n\n" + timingTable(c.workflow, c.items, c.items));
    EXPECT_EQ(r.err, "");
    EXPECT_THAT(r.entryRecords("ERROR"), IsEmpty());
  }
}

TEST(ProgramEntry, EventsArePrintedAfterTheRunAndAnAbortingEventFailsIt) {
  struct Case {
    std::string raise;
    std::vector<std::string> eventLines;
    std::string items;
    int status;
  };
  // The default three items are numbered 0 to 2 and the events come on item 1. Noted lets the item
  // through, so the sink counts 3; Skipped drops it, leaving 2. An event raised twice is listed
  // twice, and a Skipped after two Noted still drops the item only once.
  std::vector<Case> const cases = {
      {"(Noted)", {"Sink.Noted (item 1, maxCharge 4)"}, "3", 0},
      {"(Skipped)", {"Sink.Skipped (item 1, maxCharge 4)"}, "2", 0},
      {"(Noted,Noted,Skipped)",
       {"Sink.Noted (item 1, maxCharge 4)", "Sink.Noted (item 1, maxCharge 4)", "Sink.Skipped (item 1, maxCharge 4)"},
       "2",
       0},
      {"(Noted,Fatal)", {"Sink.Noted (item 1, maxCharge 4)", "Sink.Fatal (item 1, maxCharge 4)"}, "", 1},
  };
  for (auto const& c : cases) {
    TempDir dir;
    auto r = runEntry(dir, withDirectory({"--Sink.raiseOn", "1", "--Sink.raise", c.raise}));
    EXPECT_EQ(r.status, c.status) << c.raise;
    // "Done." appears for the aborted run as well: an event ends the workflow in order, unlike an
    // exception, which leaves the line unfinished. Failure therefore has to be read from the
    // status and the error record and not from this line.
    std::string expected = "Setting parameters...\nRunning workflow...  Done.\n";
    // Event lines follow directly after "Done.", in the order raised, and the blank line before
    // the table comes after the last of them.
    for (auto const& line : c.eventLines) expected += "   Event during processing: [@T] " + line + "\n";
    expected += "\n";
    std::string const out = maskTimes(r.out);
    // Only a completed run has fixed item counts, so the table is compared in full there; for the
    // aborted run the comparison ends at the workflow's name and the items field is not used.
    if (c.status == 0) {
      EXPECT_EQ(out, expected + timingTable("Test3d", "3", c.items)) << c.raise;
      EXPECT_THAT(r.entryRecords("ERROR"), IsEmpty()) << c.raise;
    } else {
      // How many items the sink finished before the cancellation took effect varies.
      EXPECT_THAT(out, StartsWith(expected + "Time statistics (only listing nodes that collect such statistics):\nTest3d\n"))
          << c.raise;
      // The line names the aborting event (node and event name) with its information text.
      EXPECT_THAT(r.entryRecords("ERROR"),
                  ElementsAre("*** workflow aborted by an event: Sink.Fatal (item 1, maxCharge 4); the run did not complete ***"))
          << c.raise;
      EXPECT_EQ(r.err, "") << c.raise;
    }
  }
}

TEST(ProgramEntry, OutputsAreCommittedOnlyAfterACompleteRunAndAFailedOutputFailsTheRun) {
  struct Case {
    std::string name;
    std::vector<std::string> args;
    std::string mode;
    int status;
    std::string conclusion;
    std::vector<std::string> errors;
  };
  // The mode "failedOutput" makes the Noted event count as an output that was not written: the
  // same event gives status 0 without it and status 1 with it. Status and conclusion are separate
  // answers, as that row shows: it ends with 1 and its outputs are still committed.
  std::vector<Case> const cases = {
      {"complete run", withDirectory({}), "", 0, "committed\n", {}},
      {"continued event, no output failed", withDirectory({"--Sink.raiseOn", "1", "--Sink.raise", "(Noted)"}), "", 0,
       "committed\n", {}},
      // The other outputs are kept, but the run reports the output that was not written.
      {"continued event of a failed output", withDirectory({"--Sink.raiseOn", "1", "--Sink.raise", "(Noted)"}),
       "failedOutput", 1, "committed\n", {"*** output not written: Sink.Noted (item 1, maxCharge 4) ***"}},
      {"aborted run", withDirectory({"--Sink.raiseOn", "1", "--Sink.raise", "(Fatal)"}), "", 1, "discarded\n",
       {"*** workflow aborted by an event: Sink.Fatal (item 1, maxCharge 4); the run did not complete ***"}},
      // An output that could not be written before the abort is its cause, and heads the report.
      {"aborted run after a failed output", withDirectory({"--Sink.raiseOn", "1", "--Sink.raise", "(Noted,Fatal)"}),
       "failedOutput", 1, "discarded\n",
       {"*** output not written: Sink.Noted (item 1, maxCharge 4); the run did not complete ***",
        "*** workflow aborted by an event: Sink.Fatal (item 1, maxCharge 4); the run did not complete ***"}},
      {"run ended by an exception", withDirectory({"--Sink.raiseOn", "0", "--Sink.raise", "(exception)"}), "", 1,
       "discarded\n", {}},
      // No run: nothing to conclude.
      {"parameters rejected", withDirectory({"--Source.count", "5000"}), "", 1, "", {}},
  };
  for (auto const& c : cases) {
    TempDir dir;
    auto r = runEntry(dir, c.args, {{"ZVX_TEST_MODE", c.mode}});
    EXPECT_EQ(r.status, c.status) << c.name;
    // The child records in this file how the run was concluded, which makes commit and discard
    // visible from outside the process.
    EXPECT_EQ(readFile(dir.file("conclusion.txt")), c.conclusion) << c.name;
    // Rows that list no errors skip this comparison. An exception and a rejected parameter do log
    // error records; their text is checked in FailuresAreLoggedAsErrorRecordsAndExitWithOne.
    if (!c.errors.empty()) {
      EXPECT_EQ(r.entryRecords("ERROR"), c.errors) << c.name;
    }
  }
}

TEST(ProgramEntry, EventTimeStampsAreLocalTimeInTheCFormat) {
  TempDir dir;
  // The output is matched unmasked, since maskTimes would remove the very text under test. In the
  // pattern the day of the month may start with a space, because the C format pads it to two
  // places: " 5", not "05".
  auto r = runEntry(dir, withDirectory({"--Sink.raiseOn", "0", "--Sink.raise", "(Noted)"}));
  EXPECT_THAT(r.out, testing::ContainsRegex(
                         R"(   Event during processing: \[@[A-Z][a-z]{2} [A-Z][a-z]{2} [ 0-9][0-9] [0-9]{2}:[0-9]{2}:[0-9]{2} [0-9]{4}\] Sink\.Noted)"));
}

TEST(ProgramEntry, FailuresAreLoggedAsErrorRecordsAndExitWithOne) {
  struct Case {
    std::string name;
    std::vector<std::string> args;
    std::vector<std::pair<std::string, std::string>> env;
    std::string stdoutStart;  // the whole standard output when `whole`
    bool whole;
    std::string what;  // substring of the what() record
    std::string where;  // substring of the diagnostic information record
  };
  std::string const setting = "Setting parameters...\n";
  // Nearly all rows fail while the parameters are set, so their output ends before "Running
  // workflow..."; only the first gets into the run. The notice about an argument already set is
  // printed before the parser refuses the second --ff, so it belongs to the expected output of
  // that row.
  std::vector<Case> const cases = {
      {"failure inside the run", withDirectory({"--Sink.raiseOn", "0", "--Sink.raise", "(exception)"}), {},
       setting + "Running workflow...", true, "what() = test sink failed on item 0, maxCharge 4", "test_sink_body.cpp"},
      {"missing required parameter", {"--ff", "3d", "--Source.count", "2"}, {}, setting, true,
       "what() = required key not set: analysisDirectory (give it as --analysisDirectory <value>, or as "
       "analysisDirectory=<value> in the --readconfig file)",
       "required but not set"},
      {"unknown option", withDirectory({"--nosuch", "1"}), {}, setting, true, "Couldn't find match for argument",
       "cmd_line.cpp"},
      {"hidden parameter", withDirectory({"--derivedName", "x"}), {}, setting, true,
       "Couldn't find match for argument", "cmd_line.cpp"},
      {"unreadable value", withDirectory({"--Source.count", "many"}), {}, setting, true, "--Source.count", ""},
      // The key, the value given and the allowed range; the declaration's dump only in the details.
      {"value rejected by the tree", withDirectory({"--Source.count", "5000"}), {}, setting, true,
       "what() = Parameter 'Source.count': Value '5000' does not meet constraint: in [", "\"name\":\"count\""},
      {"value word missing", withDirectory({"--Source.enabled"}), {}, setting, true, "Missing a value for this argument!",
       ""},
      {"finder outside 3d and 4d", {"--ff", "5d", "--ff", "3d", "--analysisDirectory", "/d"}, {}, setting, false,
       "--ff", ""},
      {"finder given twice", {"--ff", "3d", "--ff", "4d", "--analysisDirectory", "/d"}, {},
       setting + "Argument already set - overwriting: (--ff)\n", true, "Too many arguments!", ""},
      {"unsupported parameter type", withDirectory({}), {{"ZVX_TEST_MODE", "long"}}, setting, true,
       "what() = parameter bigCount: type not supported by cmdline tool", "cmdline2.cpp"},
      {"parameter named like a general option", withDirectory({}), {{"ZVX_TEST_MODE", "ff"}}, setting, true,
       "Argument with same flag/name already exists!", ""},
  };
  for (auto const& c : cases) {
    TempDir dir;
    auto r = runEntry(dir, c.args, c.env);
    EXPECT_EQ(r.status, 1) << c.name;
    // The assertion macros of gtest guard against a dangling else, so this if/else needs no
    // braces.
    if (c.whole)
      EXPECT_EQ(r.out, c.stdoutStart) << c.name;
    else
      EXPECT_THAT(r.out, StartsWith(c.stdoutStart)) << c.name;
    // An exception inside the run leaves the progress line open after "Running workflow...", so
    // "Done." must be missing from each of these failures.
    EXPECT_THAT(r.out, Not(HasSubstr("Done."))) << c.name;
    EXPECT_EQ(r.err, "") << c.name;
    auto const errors = r.entryRecords("ERROR");
    // ASSERT, because the lines below index the three records: heading, what() text and diagnostic
    // information, in that order. A wrong number ends the test here, before the remaining cases.
    ASSERT_EQ(errors.size(), 3u) << c.name;
    EXPECT_EQ(errors[0], "*** caught std::exception: ***") << c.name;
    EXPECT_THAT(errors[1], StartsWith("what() = ")) << c.name;
    EXPECT_THAT(errors[1], HasSubstr(c.what)) << c.name;
    EXPECT_THAT(errors[2], StartsWith("boost::diagnostic_information() = ")) << c.name;
    EXPECT_THAT(errors[2], HasSubstr(c.where)) << c.name;
  }
}

TEST(ProgramEntry, DatabaseFailureHasItsOwnReport) {
  TempDir dir;
  // Item 2 is the last of the default three, so the failure comes after the other items were
  // produced.
  auto r = runEntry(dir, withDirectory({"--Sink.raiseOn", "2", "--Sink.raise", "(database)"}));
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "Setting parameters...\nRunning workflow...");
  EXPECT_EQ(r.err, "");
  // This exception has a handler of its own: two records with the database's message replace the
  // three that a std::exception gives.
  EXPECT_THAT(r.entryRecords("ERROR"), ElementsAre("*** caught CppSQLite3Exception ***",
                                                   "errorMessage() = SQLITE_CORRUPT[11]: test database is malformed"));
}

TEST(ProgramEntry, GivenValuesReachTheWorkflowThroughMappingsAndDerivedParameters) {
  TempDir dir;
  // chargeLimit is mapped to the hidden Sink.maxCharge, so 7 must come back in the sink's event
  // text, where runs without the option show 4. The remaining options cover the different value
  // types, among them lists, a nested list and fractions.
  auto r = runEntry(dir, withDirectory({"--chargeLimit", "7", "--Sink.raiseOn", "0", "--Sink.raise", "(Noted)",
                                        "--Source.masses", "(3.5,4)", "--Source.labels", "(x,y,z)", "--Source.mask",
                                        "(0,1,1)", "--Source.charges", "(1;2,3)", "--Source.ratio", "0.5",
                                        "--Source.intensity", "2"}));
  EXPECT_EQ(r.status, 0);
  EXPECT_THAT(r.out, HasSubstr("Sink.Noted (item 0, maxCharge 7)\n"));
  // Every key the command line reads, in the form of a configuration file (the hidden keys, as
  // derivedName and the mapped Sink.maxCharge, are no options).
  EXPECT_EQ(flatRecord(r),
            "parameters (flat):\n"
            "Sink.raise=(Noted)\n"
            "Sink.raiseOn=0\n"
            "Source.charges=(1;2,3)\n"
            "Source.count=3\n"
            "Source.enabled=1\n"
            "Source.intensity=2\n"
            "Source.labels=(x,y,z)\n"
            "Source.mask=(0,1,1)\n"
            "Source.masses=(3.5,4)\n"
            "Source.ratio=0.5\n"
            "analysisDirectory=/data/run.d\n"
            "chargeLimit=7\n");
  // The tree's text form comes first, as a record of its own; the log ends with the line that
  // says that the run completed.
  auto const infos = r.entryRecords("INFO ");
  // Guards the access to infos[0] below.
  ASSERT_EQ(infos.size(), 3u);
  EXPECT_THAT(infos[0], StartsWith("Parameters for ParameterSet path '':"));
  // back() on an empty log would be undefined, so the test stops here first.
  ASSERT_FALSE(r.log.empty());
  EXPECT_EQ(r.log.back().message, "The run completed: its results are committed");
}

TEST(ProgramEntry, LaterOptionWordWinsWithANotice) {
  TempDir dir;
  // Both nodes must report 2 items, which proves that the second value reached the workflow.
  // Repeating --ff is different: there the parser fails with "Too many arguments!".
  auto r = runEntry(dir, withDirectory({"--Source.count", "1", "--Source.count", "2"}));
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(maskTimes(r.out), "Setting parameters...\nArgument already set - overwriting: (--Source.count)\n"
                              "Running workflow...  Done.\n\n" + timingTable("Test3d", "2", "2"));
}

TEST(ProgramEntry, HelpWithoutAFinderShowsTheProgramsUsage) {
  // The loop deduces the type of the list from its elements, and a bare brace list has no type, so
  // at least one element must spell out std::vector<std::string>.
  for (std::vector<std::string> const& args : {std::vector<std::string>{"--help"}, {"-h"}, {"--ff", "5d", "--help"},
                                                std::vector<std::string>{"--analysisDirectory", "/d", "--help"}}) {
    TempDir dir;
    auto r = runEntry(dir, args);
    std::string const shown = args.front() + " " + args.back();
    // Help is looked for before the finder is checked: "--ff 5d --help" ends with 0, while "--ff
    // 5d" without a help word ends with 1.
    EXPECT_EQ(r.status, 0) << shown;
    EXPECT_EQ(r.err, "") << shown;
    EXPECT_THAT(r.out, StartsWith("zvx-cmdline2: ")) << shown;
    EXPECT_THAT(r.out, HasSubstr("Usage: zvx-cmdline2 --ff 3d|4d")) << shown;
    // Both finders, and how to list each one's keys.
    EXPECT_THAT(r.out, HasSubstr("  --ff 4d   the 4D finder")) << shown;
    EXPECT_THAT(r.out, HasSubstr("  --ff 3d   the 3D finder")) << shown;
    EXPECT_THAT(r.out, HasSubstr("zvx-cmdline2 --ff 4d --help")) << shown;
    EXPECT_THAT(r.out, HasSubstr("zvx-cmdline2 --ff 3d --help")) << shown;
    EXPECT_THAT(r.out, Not(HasSubstr("Setting parameters"))) << shown;
  }
  // After the ignore-rest word "--help" is no help word.
  TempDir dir;
  auto r = runEntry(dir, {"--", "--help"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "argument --ff [3d|4d] missing\n");
}

TEST(ProgramEntry, HelpAndVersionEndTheProgramWithZero) {
  {
    TempDir dir;
    // The required analysisDirectory is left out on purpose: with a finder chosen, help must still
    // work without it.
    auto r = runEntry(dir, {"--ff", "3d", "--help"});
    EXPECT_EQ(r.status, 0);
    // The usage alone: no progress line before it; a key shows its default after its description.
    EXPECT_THAT(r.out, StartsWith("\nUSAGE: \n"));
    // The match stops at "(default: ", so the default masses can change without touching this
    // test.
    EXPECT_THAT(r.out, HasSubstr("   --Source.masses <list of double>\n     reference masses (default: "));
    EXPECT_THAT(r.out, HasSubstr("   --Source.charges <list of list of integer>\n"));
    EXPECT_THAT(r.out, HasSubstr("   --ff <3d|4d>\n     (required)  Which feature finder? 3d or 4d\n"));
    EXPECT_THAT(r.out, HasSubstr("   zvx-cmdline2: "));
    // A hidden key must not be listed, in line with the parser refusing it as an option.
    EXPECT_THAT(r.out, Not(HasSubstr("--derivedName")));
    EXPECT_THAT(r.out, Not(HasSubstr("Running workflow")));
  }
  {
    TempDir dir;
    auto r = runEntry(dir, {"--ff", "4d", "--version", "--analysisDirectory", "/d"});
    EXPECT_EQ(r.status, 0);
    EXPECT_THAT(r.out, StartsWith("\n"));
    EXPECT_THAT(r.out, HasSubstr("  version: " + std::string(ZVX_CMDLINE2_VERSION) + "\n"));
    EXPECT_THAT(r.out, Not(HasSubstr("Running workflow")));
    // The version request ends the program early, but must not be logged as a failure.
    EXPECT_THAT(r.entryRecords("ERROR"), IsEmpty());
  }
}

TEST(ProgramEntry, OpenMpIsLimitedToOneThreadBeforeTheWorkflowIsBuilt) {
  TempDir dir;
  // Four threads are requested so that the limit can be seen: on a machine with a single core the
  // default could be 1 even without it. The mode "omp" prints the count ahead of the first
  // progress line.
  auto r = runEntry(dir, withDirectory({}), {{"ZVX_TEST_MODE", "omp"}, {"OMP_NUM_THREADS", "4"}});
  EXPECT_EQ(r.status, 0);
  EXPECT_THAT(r.out, StartsWith("omp threads: 1\nSetting parameters...\n"));
}

// The 3D finder is built in: a directory without an acquisition fails before the run, naming it.
TEST(ProgramEntry, ShippedProgramWithTheThreeDimensionalFinderNeedsAnAcquisition) {
  TempDir dir;
  // Runs the shipped program, not the one with the test workflow. The directory exists but holds
  // neither of the two analysis files, so the failure is about its content.
  auto r = runChild(ZVX_PROGRAM, dir, {"--ff", "3d", "--analysisDirectory", dir.path().string()});
  EXPECT_EQ(r.status, 1);
  EXPECT_THAT(r.out, Not(HasSubstr("Running workflow")));
  auto const errors = r.entryRecords("ERROR");
  // errors[1] is the what() record, as in the other failures, so two records are the least that
  // can be read.
  ASSERT_GE(errors.size(), 2u);
  EXPECT_THAT(errors[1], HasSubstr("'FileFormatNotSupported'(Supported file formats are: [analysis.qdx, analysis.tdf], not found in: " +
                                   dir.path().string() + ")"));
}

TEST(ProgramEntry, ShippedProgramWritesOnlyVisibleKeysIntoTheConfigurationFile) {
  TempDir dir;
  // Writing the configuration needs no analysis directory, although the key is required for a run.
  auto r = runChild(ZVX_PROGRAM, dir, {"--ff", "4d", "--write"});
  EXPECT_EQ(r.status, 0);
  std::string const config = readFile(dir.file("zvx.config"));
  // Matches a whole key at the start of a line, either the first line or one after a newline. The
  // "=" keeps recalibMode from matching "recalibModeParameter=", and the line start keeps taskId
  // from matching "MsmsPelorinOutput.taskId=".
  auto has = [&config](std::string const& key) {
    return config.rfind(key + "=", 0) == 0 || config.find("\n" + key + "=") != std::string::npos;
  };
  for (std::string const key : {"analysisDirectory", "recalibMode", "recalibModeParameter", "useCalibrationSegment",
                                "enableDenoising", "fillStrategy", "fillNonDeconvolutedValue", "noFeatureFinding",
                                "MsmsSqliteOutput.enable", "MsmsPelorinOutput.chunkSize"}) {
    EXPECT_TRUE(has(key)) << key;
  }
  // Mapped, derived and set-and-hidden keys are not offered.
  for (std::string const key :
       {"taskId", "InputInfoSource.filename", "InputInfoSource.dataFormat", "InputInfoSource.calibrationState",
        "InputInfoSource.calibrationStateParameter", "MGFOutput.fillStrategy", "MGFOutput.fillNonDeconvolutedValue",
        "MsmsSqliteOutput.fillStrategy", "MsmsPelorinOutput.enable", "MsmsPelorinOutput.taskId",
        "PeltaWorkflow.Ms.ClusterDeisotoping.polarity", "PeltaWorkflow.Ms.IsotopeClustersOutput.allParameters",
        "PeltaWorkflow.Ms.ReadTimsData.enableDenoising"}) {
    // The general key and its copies differ: fillStrategy is offered above, while
    // MGFOutput.fillStrategy and MsmsSqliteOutput.fillStrategy must be absent here.
    EXPECT_FALSE(has(key)) << key;
  }
}

}  // namespace
}  // namespace zvx_test
