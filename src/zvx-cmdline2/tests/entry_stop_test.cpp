// SIGINT and SIGTERM stop the program entry through the workflow's cancellation: the outputs are
// discarded and the status is the conventional one of the signal, as long as the commit of the
// outputs has not begun; from then on the run completes. Run with the test workflow, whose sink
// waits for the stop ("wait") and whose end can be held before the decision and in the commit.

#include "child_run.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

namespace zvx_test {
namespace {

using testing::ElementsAre;
using testing::HasSubstr;
using testing::Not;

/// Waits until the child's log names the signal as taken, then lets a held child go on.
void releaseOnceTaken(TempDir const& dir) {
  auto const deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (readFile(dir.file("log.txt")).find(" received") == std::string::npos && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  writeFile(dir.file("release"), "");
}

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
      {"SIGINT just before the commit", SIGINT, "holdBeforeCommit", "before commit", 130},
      {"SIGTERM just before the commit", SIGTERM, "holdBeforeCommit", "before commit", 143},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    std::vector<std::string> args = {"--ff", "3d", "--analysisDirectory", "/data/run.d"};
    if (c.mode.empty()) args.insert(args.end(), {"--Sink.raiseOn", "1", "--Sink.raise", "(wait)"});
    ChildProcess child(ZVX_TEST_PROGRAM, dir, args, {{"ZVX_TEST_MODE", c.mode}});
    ASSERT_TRUE(child.waitForOutput(c.marker));
    child.signal(c.signal);
    if (!c.mode.empty()) releaseOnceTaken(dir);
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

// A signal that comes once the commit has begun, while it runs or once it is final, cannot take
// the outputs back: the run completes, and the log says that the results were committed instead
// of that they are discarded.
TEST(ProgramEntryStop, ASignalAfterTheCommitBeganKeepsTheOutputs) {
  for (std::string const mode : {"holdConclusion", "waitAfterCommit"}) {
    for (int signal : {SIGINT, SIGTERM}) {
      std::string const name = signal == SIGINT ? "SIGINT" : "SIGTERM";
      SCOPED_TRACE(mode + " " + name);
      TempDir dir;
      ChildProcess child(ZVX_TEST_PROGRAM, dir, {"--ff", "3d", "--analysisDirectory", "/data/run.d"}, {{"ZVX_TEST_MODE", mode}});
      ASSERT_TRUE(child.waitForOutput(mode == "holdConclusion" ? "concluding" : "committed, waiting"));
      child.signal(signal);
      releaseOnceTaken(dir);
      auto const r = child.finish();
      EXPECT_EQ(r.status, 0) << r.out << r.err;
      EXPECT_EQ(readFile(dir.file("conclusion.txt")), "committed\n");
      EXPECT_THAT(r.entryRecords("WARN "),
                  ElementsAre(name + " received after the commit of the results had begun: the commit completes and the "
                                     "run keeps its new outputs",
                              name + " came after the commit had begun: the results were committed"));
      EXPECT_THAT(r.entryRecords("ERROR"), testing::IsEmpty());
    }
  }
}

// Before the run starts nothing of it exists: a stop while the parameters are set (the
// acquisition may be slow to read) ends the program at once, without waiting for that step.
TEST(ProgramEntryStop, ASignalWhileTheParametersAreSetEndsTheProgramAtOnce) {
  for (int signal : {SIGINT, SIGTERM}) {
    std::string const name = signal == SIGINT ? "SIGINT" : "SIGTERM";
    SCOPED_TRACE(name);
    TempDir dir;
    ChildProcess child(ZVX_TEST_PROGRAM, dir, {"--ff", "3d", "--analysisDirectory", "/data/run.d"},
                       {{"ZVX_TEST_MODE", "holdParameters"}});
    ASSERT_TRUE(child.waitForOutput("setting parameters"));
    auto const sent = std::chrono::steady_clock::now();
    child.signal(signal);
    auto const r = child.finish();
    // Well before the step would have ended by itself (a minute).
    EXPECT_LT(std::chrono::steady_clock::now() - sent, std::chrono::seconds(20));
    EXPECT_EQ(r.status, 128 + signal) << r.out << r.err;
    EXPECT_THAT(r.out, Not(HasSubstr("Running workflow...")));
    EXPECT_FALSE(std::filesystem::exists(dir.file("conclusion.txt")));
    EXPECT_THAT(r.entryRecords("ERROR"),
                ElementsAre("*** stopped by " + name + "; the run did not complete and its new outputs were discarded ***"));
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
