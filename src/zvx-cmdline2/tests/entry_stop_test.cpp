// SIGINT and SIGTERM stop the program entry through the workflow's cancellation: the outputs are
// discarded and the status is the conventional one of the signal. Run with the test workflow,
// whose sink waits for the stop ("wait") and whose conclusion can wait for one too.

#include "child_run.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <csignal>
#include <string>
#include <vector>

namespace zvx_test {
namespace {

using testing::ElementsAre;
using testing::HasSubstr;
using testing::Not;

TEST(ProgramEntryStop, ASignalCancelsTheRunDiscardsItsOutputsAndGivesTheConventionalStatus) {
  struct Case {
    std::string name;
    int signal;
    std::string mode;    // ZVX_TEST_MODE
    std::string marker;  // printed by the child when it waits for the stop
    int status;
  };
  std::vector<Case> const cases = {
      {"SIGINT inside the run", SIGINT, "", "waiting for a stop", 130},
      {"SIGTERM inside the run", SIGTERM, "", "waiting for a stop", 143},
      {"SIGTERM while the outputs are committed", SIGTERM, "waitInConclusion", "concluding", 143},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    std::vector<std::string> args = {"--ff", "3d", "--analysisDirectory", "/data/run.d"};
    if (c.mode.empty()) args.insert(args.end(), {"--Sink.raiseOn", "1", "--Sink.raise", "(wait)"});
    ChildProcess child(ZVX_TEST_PROGRAM, dir, args, {{"ZVX_TEST_MODE", c.mode}});
    ASSERT_TRUE(child.waitForOutput(c.marker));
    child.signal(c.signal);
    auto const r = child.finish();
    EXPECT_EQ(r.status, c.status) << r.out << r.err;
    EXPECT_EQ(readFile(dir.file("conclusion.txt")), "discarded\n");
    // A stop inside the run ends it before its statistics.
    if (c.mode.empty()) {
      EXPECT_THAT(r.out, Not(HasSubstr("Done.")));
    }
    std::string const name = c.signal == SIGINT ? "SIGINT" : "SIGTERM";
    EXPECT_THAT(r.entryRecords("WARN "),
                ElementsAre(name + " received: the run is stopped and its new outputs are discarded"));
    EXPECT_THAT(r.entryRecords("ERROR"),
                ElementsAre("*** stopped by " + name + "; the run did not complete and its new outputs were discarded ***"));
    EXPECT_EQ(r.err, "");
  }
}

// A signal that comes once the outputs are final cannot take them back: the run completes, and
// the log says so instead of announcing that the outputs are discarded.
TEST(ProgramEntryStop, ASignalAfterTheCommitIsFinalKeepsTheOutputs) {
  for (int signal : {SIGINT, SIGTERM}) {
    std::string const name = signal == SIGINT ? "SIGINT" : "SIGTERM";
    SCOPED_TRACE(name);
    TempDir dir;
    ChildProcess child(ZVX_TEST_PROGRAM, dir, {"--ff", "3d", "--analysisDirectory", "/data/run.d"},
                       {{"ZVX_TEST_MODE", "waitAfterCommit"}});
    ASSERT_TRUE(child.waitForOutput("committed, waiting"));
    child.signal(signal);
    auto const r = child.finish();
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_EQ(readFile(dir.file("conclusion.txt")), "committed\n");
    EXPECT_THAT(r.entryRecords("WARN "),
                ElementsAre(name + " received after the results were committed: the run completes and keeps its new "
                                   "outputs"));
    EXPECT_THAT(r.entryRecords("ERROR"), testing::IsEmpty());
  }
}

// A second signal while the first one is being handled changes nothing.
TEST(ProgramEntryStop, RepeatedSignalsEndTheRunOnce) {
  TempDir dir;
  ChildProcess child(ZVX_TEST_PROGRAM, dir,
                     {"--ff", "3d", "--analysisDirectory", "/data/run.d", "--Sink.raiseOn", "0", "--Sink.raise", "(wait)"});
  ASSERT_TRUE(child.waitForOutput("waiting for a stop"));
  child.signal(SIGINT);
  child.signal(SIGINT);
  child.signal(SIGTERM);
  auto const r = child.finish();
  EXPECT_EQ(r.status, 130);
  EXPECT_EQ(readFile(dir.file("conclusion.txt")), "discarded\n");
}

}  // namespace
}  // namespace zvx_test
