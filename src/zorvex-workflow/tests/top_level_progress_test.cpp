#include <zorvex/workflow/progress_heartbeat.hpp>
#include <zorvex/workflow/top_level_progress.hpp>

#include <qarn/test_support/log_capture.hpp>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

namespace zvx_workflow_test {
namespace {

using namespace std::chrono_literals;
using qarn::test_support::capturedLog;
using qarn::test_support::countOf;
using qarn::test_support::linesOf;
using qarn::zvx::Ms3d;
using qarn::zvx::Ms4d;
using qarn::zvx::ProgressHeartbeat;
using qarn::zvx::TopLevelProgress;
using Clock = TopLevelProgress::Clock;

constexpr char const* workflowLogger = "qarn.zvx.TopLevelZvxWorkflow";
constexpr char const* progressLogger = "qarn.zvx.progress";

/// The progress lines the user sees.
std::string shownLines(std::string const& log) { return linesOf(log, "INFO ", progressLogger); }

// A 100 s run as the program sees it: the sub-workflow reports its rising fraction every 0.25 s;
// from 30 s on the three output sinks report 1.0 after every compound, every 10 ms. The user
// sees a line every 10 s that follows the sub-workflow, then the last one at 100 %.
TEST(TopLevelProgress, LinesFollowTheSubWorkflowWhileTheSinksCompleteCompound) {
  TopLevelProgress progress(Ms4d, false);
  auto const start = Clock::now();
  std::string const log = capturedLog([&] {
    progress.startRun(start);
    progress.report("InputInfoSource", 1.0, start + 100ms);
    for (int ms = 250; ms < 100000; ms += 10) {
      auto const now = start + std::chrono::milliseconds(ms);
      if (ms >= 30000) {
        for (char const* sink : {"MGFOutput", "MsmsSqliteOutput", "MsmsPelorinOutput"}) progress.report(sink, 1.0, now);
      }
      if (ms % 250 == 0) progress.report("PeltaWorkflow", ms / 100000.0, now);
    }
    progress.report("PeltaWorkflow", 1.0, start + 100s);
  });
  // At 10 s: (0.05 + 0.9 x 0.1) / 0.95, and so on.
  EXPECT_EQ(shownLines(log),
            "Progress: 14.7 % after 10.0 s\n"
            "Progress: 24.2 % after 20.0 s\n"
            "Progress: 33.7 % after 30.0 s\n"
            "Progress: 43.2 % after 40.0 s\n"
            "Progress: 52.6 % after 50.0 s\n"
            "Progress: 62.1 % after 60.0 s\n"
            "Progress: 71.6 % after 70.0 s\n"
            "Progress: 81.1 % after 80.0 s\n"
            "Progress: 90.5 % after 90.0 s\n"
            "Progress: 100.0 % after 100.0 s; PeltaWorkflow finished all its items.\n");
  EXPECT_EQ(linesOf(log, "INFO ", workflowLogger),
            "Stage done: acquisition described; PeltaWorkflow running.\n"
            "Stage done: PeltaWorkflow finished all its items.\n");
  EXPECT_DOUBLE_EQ(progress.get(), 0.95);
  EXPECT_DOUBLE_EQ(progress.attainableMaximum(), 0.95);
}

// A stage without reports still shows a line every interval (the heartbeat's ticks); a fraction
// that falls back is not shown falling; nothing follows the last line or the end of the run.
TEST(TopLevelProgress, TicksShowLinesWithoutReportsAndTheShownProgressNeverFalls) {
  TopLevelProgress progress(Ms4d, false);
  auto const start = Clock::now();
  std::string const log = capturedLog([&] {
    progress.startRun(start);
    progress.report("InputInfoSource", 1.0, start + 100ms);
    progress.report("PeltaWorkflow", 0.6, start + 1s);
    for (int s = 1; s <= 14; ++s) progress.tick(start + std::chrono::seconds(s));
    progress.report("PeltaWorkflow", 0.3, start + 15s);  // (0.05 + 0.27) / 0.95: 33.7 %
    for (int s = 15; s <= 25; ++s) progress.tick(start + std::chrono::seconds(s));
    progress.report("PeltaWorkflow", 1.0, start + 27s);
    progress.tick(start + 40s);
  });
  EXPECT_EQ(shownLines(log),
            "Progress: 62.1 % after 10.0 s\n"
            "Progress: 62.1 % after 20.0 s\n"
            "Progress: 100.0 % after 27.0 s; PeltaWorkflow finished all its items.\n");

  // A run that ends without its sub-workflow finishing shows nothing after its end.
  std::string const ended = capturedLog([&] {
    progress.startRun(start);
    progress.tick(start + 10s);
    progress.endRun();
    progress.tick(start + 20s);
    progress.report("PeltaWorkflow", 0.5, start + 30s);
  });
  EXPECT_EQ(shownLines(ended), "Progress: 0.0 % after 10.0 s\n");
}

// A run shorter than one interval shows no progress line at all, also not at its end, so that
// "Running workflow...  Done." stays one line on the console; the stage records are logged.
TEST(TopLevelProgress, AShortRunShowsNoLine) {
  TopLevelProgress progress(Ms4d, false);
  auto const start = Clock::now();
  std::string const log = capturedLog([&] {
    progress.startRun(start);
    progress.report("InputInfoSource", 1.0, start + 100ms);
    progress.report("PeltaWorkflow", 0.5, start + 500ms);
    progress.report("PeltaWorkflow", 1.0, start + 900ms);
    progress.tick(start + 15s);
  });
  EXPECT_EQ(shownLines(log), "");
  EXPECT_EQ(countOf(linesOf(log, "INFO ", workflowLogger), "Stage done: "), 2u);
  EXPECT_EQ(countOf(linesOf(log, "TRACE", workflowLogger), "processProgressReport: Progress report by '"), 3u);
}

TEST(TopLevelProgress, TheIntervalIsSettableAndEachChildKeepsItsOwnWindow) {
  TopLevelProgress progress(Ms4d, false);
  progress.setLineInterval(2s);
  auto const start = Clock::now();
  std::string const log = capturedLog([&] {
    progress.startRun(start);
    EXPECT_TRUE(progress.report("PeltaWorkflow", 0.2, start));
    EXPECT_TRUE(progress.report("InputInfoSource", 0.5, start + 50ms));  // another child's window
    EXPECT_FALSE(progress.report("PeltaWorkflow", 0.3, start + 100ms));  // its own window: 0.1 s
    EXPECT_TRUE(progress.report("PeltaWorkflow", 0.4, start + 101ms));
    EXPECT_FALSE(progress.report("[NumberingNode]", 0.9, start + 200ms));
    progress.tick(start + 2s);
  });
  EXPECT_DOUBLE_EQ(progress.get(), 0.05 * 0.5 + 0.9 * 0.4);
  EXPECT_EQ(shownLines(log), "Progress: 40.5 % after 2.0 s\n");
}

TEST(TopLevelProgress, ChildNamesAndWeightsFollowTargetAndMode) {
  struct Case {
    qarn::zvx::TargetMsData target;
    bool resultService;
    double expected;  // after 1.0 from each of the four names below
  };
  std::vector<Case> const cases = {{Ms4d, false, 0.95}, {Ms4d, true, 1.0}, {Ms3d, false, 0.05}, {Ms3d, true, 0.1}};
  for (auto const& c : cases) {
    TopLevelProgress progress(c.target, c.resultService);
    auto const start = Clock::now();
    progress.startRun(start);
    int k = 0;
    for (std::string const name : {"InputInfoSource", "PeltaWorkflow", "MsmsPelorinOutput", "[NumberingNode]"}) {
      progress.report(name, 1.0, start + k++ * 1ms);
    }
    EXPECT_DOUBLE_EQ(progress.get(), c.expected) << c.target << " " << c.resultService;
    progress.report("ZvxWorkflow", 1.0, start + 1s);
    EXPECT_DOUBLE_EQ(progress.get(), c.expected + (c.target == Ms3d ? 0.9 : 0.0));
  }
}

// The heartbeat of a running program: lines appear without any report, and none after the end.
TEST(TopLevelProgress, TheHeartbeatShowsLinesWhileTheRunExecutes) {
  TopLevelProgress progress(Ms4d, false);
  progress.setLineInterval(20ms);  // the heartbeat then looks every 10 ms
  std::atomic<int> beats{0};
  std::string const log = capturedLog([&] {
    progress.startRun();
    progress.report("PeltaWorkflow", 0.5);
    progress.startHeartbeat([&beats] { return ++beats > 0; });
    // Beats come every 10 ms, give or take the wake-up delay; a line is due every 20 ms. The
    // twelfth beat has begun only after the eleventh ended.
    auto const deadline = Clock::now() + 60s;
    while (beats.load() < 12 && Clock::now() < deadline) std::this_thread::sleep_for(1ms);
    progress.endRun();
  });
  int const afterEnd = beats.load();
  std::this_thread::sleep_for(30ms);
  EXPECT_EQ(beats.load(), afterEnd) << "the heartbeat stops with the run";
  EXPECT_GE(countOf(shownLines(log), "Progress: 47.4 % after "), 2u) << log;
}

TEST(ProgressHeartbeat, BeatsUntilTheBeatSaysNoOrItIsStopped) {
  ProgressHeartbeat heartbeat;
  std::atomic<int> beats{0};
  heartbeat.start(1ms, [&beats] { return ++beats < 3; });
  auto const deadline = std::chrono::steady_clock::now() + 60s;
  while (beats.load() < 3 && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(1ms);
  std::this_thread::sleep_for(20ms);
  EXPECT_EQ(beats.load(), 3) << "no beat after the beat said no";

  // A long period does not hold up stop; stop before the first beat means no beat at all.
  std::atomic<int> late{0};
  heartbeat.start(1h, [&late] { return ++late > 0; });
  heartbeat.stop();
  heartbeat.stop();
  EXPECT_EQ(late.load(), 0);
}

}  // namespace
}  // namespace zvx_workflow_test
