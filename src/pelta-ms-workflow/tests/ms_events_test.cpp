// Events inside "Ms" during a run: a corrupt frame block ends the run without a result, a failed
// feature file still yields the result and the writer's done signal, and a varying mass range of
// the reader is queued while the analysis goes on.
#include "ms_run_fixture.hpp"

#include <qarn/test_support/ms_workflow_checks.hpp>

#include <mavo/nodes/processing_event.hpp>

#include <gtest/gtest.h>
#include <oneapi/tbb/flow_graph.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <string>
#include <vector>

namespace pelta_ms_test {
namespace {

namespace n = qarn::zvx::pelta::ms_nodes;

bool contains(std::vector<std::string> const& events, std::string const& path) {
  return std::find(events.begin(), events.end(), path) != events.end();
}

TEST(MsEvents, CorruptFrameBlockAbortsTheRunWithoutResult) {
  tdfsynth::Options options = smallOptions(7);
  options.damage.inconsistentBlockSize = true;  // an MS1 frame in the middle of the run
  Analysis analysis(options);
  MsRun run({analysis.info});
  run.run();
  EXPECT_TRUE(run.top.wasAborted());
  EXPECT_TRUE(run.collector.items().empty());
  EXPECT_TRUE(contains(run.events, "Ms.ReadTimsData.DataCorrupt")) << ::testing::PrintToString(run.events);
  EXPECT_FALSE(std::filesystem::exists(analysis.featuresFile()));
}

TEST(MsEvents, FailedFeatureFileStillGivesTheResultAndTheWritersDoneSignal) {
  Analysis analysis(smallOptions(8));
  // The ".features" file would go into a folder that does not exist: the writer cannot open it.
  std::vector<MsResult> results;
  qarn::test_support::expectFailedFeatureFileGoesOn<MsRun, n::FeatureWriterNode>(analysis.info, results);
}

/// Raises the reader's "MassAcquisitionRangeVaries" through the reader node's own reaction
/// while the analysis is on its way (the reader body declares the event but does not raise it).
class RangeEventTrigger : public qarn::mavo::Node, public qarn::zvx::IMsFeatureFinderWorkflow::calibration_result_inputs {
public:
  using item_type = qarn::mavo::ItemOf<qarn::zvx::IMsFeatureFinderWorkflow::calibration_result_typelist>;
  RangeEventTrigger(qarn::mavo::ITopLevelWorkflow& top, std::string const& name, n::ReadTimsDataNode& reader)
      : Node(top, name), stage_(top.get_tbb_flow_graph(), tbb::flow::serial, [this, &reader](item_type const&) {
          goesOn = reader.reactToEvent(qarn::mavo::ProcessingEvent("MassAcquisitionRangeVaries", "test"));
        }) {
    this->inputPort<0>().receiver = &stage_;
  }
  std::atomic<bool> goesOn{false};

private:
  tbb::flow::function_node<item_type> stage_;
};

TEST(MsEvents, VaryingMassRangeIsQueuedAndTheAnalysisGoesOn) {
  Analysis analysis(smallOptions(9));
  MsRun run({analysis.info});
  auto& reader = dynamic_cast<n::ReadTimsDataNode&>(run.ms.getChildByName("ReadTimsData"));
  auto& trigger = qarn::mavo::addNewChild<RangeEventTrigger>(run.top, "Trigger", reader);
  run.ms.connectCalibrationResultNode(trigger);
  run.run();
  EXPECT_TRUE(trigger.goesOn.load());
  EXPECT_FALSE(run.top.wasAborted());
  EXPECT_EQ(run.events, std::vector<std::string>{"Ms.ReadTimsData.MassAcquisitionRangeVaries"});
  EXPECT_EQ(run.collector.items().size(), 1u);
}

}  // namespace
}  // namespace pelta_ms_test
