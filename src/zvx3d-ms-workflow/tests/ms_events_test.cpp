// Events inside the LC-MS "Ms" during a run: the reader's checks broken by the generator's
// switches end the run or let the acquisition go on by their policies, a map reported empty goes
// on, and a failed ".features" file still yields the MS result and the writer's done signal.
#include "ms_run_fixture.hpp"

#include <qarn/test_support/ms_workflow_checks.hpp>

#include <mavo/nodes/processing_event.hpp>

#include <gtest/gtest.h>
#include <oneapi/tbb/flow_graph.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace zvx3d_ms_test {
namespace {

bool contains(std::vector<std::string> const& events, std::string const& path) {
  return std::find(events.begin(), events.end(), path) != events.end();
}

TEST(LcmsMsEvents, BrokenReaderChecksAbortOrGoOnByTheirPolicies) {
  struct Case {
    char const* name;
    std::function<void(qdxsynth::Options&)> breakIt;
    char const* event;
    bool aborts;
  };
  std::vector<Case> const cases = {
      {"one MS1 line spectrum", [](qdxsynth::Options& o) { o.singleMs1LineSpectrum = true; }, "Ms.ReadMsData.LineSpectraMissing",
       true},
      {"two acquisition modes", [](qdxsynth::Options& o) { o.secondAcquisitionMode = true; }, "Ms.ReadMsData.UnsuitableData",
       true},
      {"spread mass range", [](qdxsynth::Options& o) { o.spreadMzRange = true; }, "Ms.ReadMsData.MassAcquisitionRangeVaries",
       false},
  };
  for (Case const& c : cases) {
    qdxsynth::Options options = smallOptions(7);
    c.breakIt(options);
    Acquisition acquisition(options);
    MsRun run({acquisition.info});
    run.run();
    EXPECT_EQ(run.top.wasAborted(), c.aborts) << c.name;
    EXPECT_TRUE(contains(run.events, c.event)) << c.name << ": " << ::testing::PrintToString(run.events);
    EXPECT_EQ(run.results().size(), c.aborts ? 0u : 1u) << c.name;
    EXPECT_EQ(std::filesystem::exists(acquisition.featuresFile()), !c.aborts) << c.name;
    if (!c.aborts) {
      ASSERT_EQ(run.results().size(), 1u);
      EXPECT_GT(run.results()[0].featureTable.size(), 0u) << c.name;
    }
  }
}

/// Raises one of the reader's events through the reader node's own reaction while the
/// acquisition is on its way, as a body reports a non-fatal event through its callback.
class ReaderEventTrigger : public qarn::mavo::Node, public qarn::zvx::IMsFeatureFinderWorkflow::calibration_result_inputs {
public:
  using item_type = qarn::mavo::ItemOf<qarn::zvx::IMsFeatureFinderWorkflow::calibration_result_typelist>;
  ReaderEventTrigger(qarn::mavo::ITopLevelWorkflow& top, std::string const& name, n::ReadMsDataNode& reader,
                     std::string event)
      : Node(top, name), stage_(top.get_tbb_flow_graph(), tbb::flow::serial, [this, &reader, event](item_type const&) {
          goesOn = reader.reactToEvent(qarn::mavo::ProcessingEvent(event, "test"));
        }) {
    this->inputPort<0>().receiver = &stage_;
  }
  std::atomic<bool> goesOn{false};

private:
  tbb::flow::function_node<item_type> stage_;
};

TEST(LcmsMsEvents, MapReportedEmptyIsQueuedAndTheAcquisitionGoesOn) {
  Acquisition acquisition(smallOptions(9));
  MsRun run({acquisition.info});
  auto& reader = dynamic_cast<n::ReadMsDataNode&>(run.ms.getChildByName("ReadMsData"));
  auto& trigger = qarn::mavo::addNewChild<ReaderEventTrigger>(run.top, "Trigger", reader, "EmptyLcmsMap");
  run.ms.connectCalibrationResultNode(trigger);
  run.run();
  EXPECT_TRUE(trigger.goesOn.load());
  EXPECT_FALSE(run.top.wasAborted());
  EXPECT_EQ(run.events, std::vector<std::string>{"Ms.ReadMsData.EmptyLcmsMap"});
  EXPECT_EQ(run.results().size(), 1u);
}

TEST(LcmsMsEvents, FailedFeatureFileStillGivesTheResultAndTheWritersDoneSignal) {
  Acquisition acquisition(smallOptions(8));
  // The ".features" file would go into a folder that does not exist: the writer cannot open it.
  std::vector<MsResult> results;
  qarn::test_support::expectFailedFeatureFileGoesOn<MsRun, n::FeatureWriterNode>(acquisition.info, results);
  ASSERT_EQ(results.size(), 1u);
  EXPECT_FALSE(results[0].precursorAssignments.empty());
  EXPECT_FALSE(std::filesystem::exists(acquisition.featuresFile()));
}

}  // namespace
}  // namespace zvx3d_ms_test
