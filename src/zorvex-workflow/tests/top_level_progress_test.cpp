#include <zorvex/workflow/top_level_progress.hpp>

#include <qarn/test_support/log_capture.hpp>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

namespace zvx_workflow_test {
namespace {

using namespace std::chrono_literals;
using qarn::test_support::capturedLog;
using qarn::test_support::countOf;
using qarn::test_support::linesOf;
using qarn::zvx::Ms3d;
using qarn::zvx::Ms4d;
using qarn::zvx::TopLevelProgress;
using Clock = TopLevelProgress::Clock;

constexpr char const* progressLogger = "qarn.zvx.TopLevelZvxWorkflow";

TEST(TopLevelProgress, ReportsAreThrottledOverAllChildrenButAFinalOneIsNeverLost) {
  struct Report {
    std::chrono::milliseconds at;
    std::string name;
    double fraction;
    bool accepted;
  };
  // One sequence; each line is checked against the state after it.
  std::vector<Report> const reports = {
      {0ms, "PeltaWorkflow", 0.2, true},      // the first report is always taken
      {50ms, "InputInfoSource", 0.5, false},  // another child, inside the window
      {100ms, "PeltaWorkflow", 0.3, false},   // exactly 0.1 s later: still inside
      {101ms, "PeltaWorkflow", 0.4, true},
      {120ms, "InputInfoSource", 1.0, true},  // final: taken inside the window
      {130ms, "PeltaWorkflow", 1.0, true},    // another final right after it
      {300ms, "SomeOtherNode", 0.7, true},    // stored nowhere, but opens a new window
      {350ms, "PeltaWorkflow", 0.9, false},
      {350ms, "MsmsPelorinOutput", 1.0, true},  // command-line mode: not counted
  };
  TopLevelProgress progress(Ms4d, false);
  auto const start = Clock::now();
  progress.startRun(start);
  EXPECT_EQ(progress.get(), 0.0);
  double input = 0.0;
  double workflow = 0.0;
  for (auto const& r : reports) {
    EXPECT_EQ(progress.report(r.name, r.fraction, start + r.at), r.accepted) << r.name << " at " << r.at.count();
    if (r.accepted && r.name == "InputInfoSource") input = r.fraction;
    if (r.accepted && r.name == "PeltaWorkflow") workflow = r.fraction;
    EXPECT_DOUBLE_EQ(progress.get(), 0.05 * input + 0.9 * workflow) << r.name << " at " << r.at.count();
  }
  // Both children finished: the command-line run ends at 0.95, its attainable maximum.
  EXPECT_DOUBLE_EQ(progress.get(), 0.95);
  EXPECT_DOUBLE_EQ(progress.attainableMaximum(), 0.95);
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

TEST(TopLevelProgress, LogsStagesAndAtMostEveryTenSecondsElapsedTimeAndShareOfTheMaximum) {
  TopLevelProgress progress(Ms4d, false);
  auto const start = Clock::now();
  std::string const log = capturedLog([&] {
    progress.startRun(start);
    progress.report("InputInfoSource", 1.0, start + 1s);
    for (int s = 2; s <= 25; ++s) progress.report("PeltaWorkflow", s / 50.0, start + std::chrono::seconds(s));
    progress.report("PeltaWorkflow", 1.0, start + 25s + 10ms);
    progress.report("PeltaWorkflow", 1.0, start + 25s + 20ms);
  });
  std::string const info = linesOf(log, "INFO ", progressLogger);
  // 10 s: 0.05 + 0.9 x 0.2 = 0.23 of 0.95; 20 s: 0.05 + 0.9 x 0.4 = 0.41 of 0.95.
  EXPECT_EQ(info,
            "Stage done: acquisition described; PeltaWorkflow running.\n"
            "Progress: 24.2 % after 10.0 s\n"
            "Progress: 43.2 % after 20.0 s\n"
            "Stage done: PeltaWorkflow finished all its items.\n");
  EXPECT_EQ(countOf(linesOf(log, "TRACE", progressLogger), "processProgressReport: Progress report by '"), 27u);
}

}  // namespace
}  // namespace zvx_workflow_test
