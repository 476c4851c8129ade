#pragma once

// Checks that hold alike for the 4D and the 3D MS sub-workflow "Ms": the operations the
// top-level workflow uses find their nodes by name and kind, and a ".features" file that cannot
// be written leaves the run going on.

#include <qarn/test_support/flow_test_nodes.hpp>

#include <ioutils/ms_input_info.hpp>
#include <mavo/nodes/add_new_child.hpp>
#include <mavo/nodes/i_continue_notifier.hpp>
#include <mavo/nodes/node.hpp>
#include <mavo/nodes/ports.hpp>
#include <mavo/nodes/top_level_workflow.hpp>

#include <gtest/gtest.h>
#include <oneapi/tbb/flow_graph.h>

#include <atomic>
#include <string>
#include <typeinfo>
#include <vector>

namespace qarn::test_support {

/// connectCalibrationResultNode adds one successor to output port 0 of "CalibrationResultNode"
/// (a `ResultSplit`, with one successor before) and connects a collector in `top` to it;
/// getMsFeaturesNode is the output of "ClusterDeisotoping" (a `DeisotopingNode`);
/// "IsotopeClustersOutput" sends done signals.
template <class ResultSplit, class DeisotopingNode, class Workflow>
void expectOperationsReachTheirNodes(qarn::mavo::TopLevelWorkflow& top, Workflow& ms) {
  using Receiver = Collector<typename Workflow::calibration_result_typelist>;
  auto& receiver = qarn::mavo::addNewChild<Receiver>(top, "CalibrationPelorinOutput");
  auto& split = dynamic_cast<ResultSplit&>(ms.getChildByName("CalibrationResultNode"));
  EXPECT_EQ(split.template outputPort<0>().edgeCount, 1u);
  ms.connectCalibrationResultNode(receiver);
  EXPECT_EQ(split.template outputPort<0>().edgeCount, 2u);
  EXPECT_TRUE(receiver.template inputPort<0>().connected);
  EXPECT_EQ(receiver.template inputPort<0>().upstreamEdgeCount, &split.template outputPort<0>().edgeCount);
  EXPECT_EQ(receiver.getConnectedFrom(), &static_cast<qarn::mavo::OutputsBase&>(split));

  qarn::mavo::Node& deisotoping = ms.getChildByName("ClusterDeisotoping");
  EXPECT_EQ(static_cast<void*>(&ms.getMsFeaturesNode()),
            static_cast<void*>(static_cast<typename Workflow::features_outputs*>(&dynamic_cast<DeisotopingNode&>(deisotoping))));
  EXPECT_NE(dynamic_cast<qarn::mavo::IContinueNotifier*>(&ms.getChildByName("IsotopeClustersOutput")), nullptr);
}

/// With "CalibrationResultNode" renamed away and the next split ("<qarn::mavo::Node#2>") renamed
/// to it, connectCalibrationResultNode refuses the node of the wrong kind.
template <class Workflow>
void expectRenamedCalibrationResultNodeRefused(qarn::mavo::TopLevelWorkflow& top, Workflow& ms) {
  ms.getChildByName("CalibrationResultNode").setNodeName("Elsewhere");
  ms.getChildByName("<qarn::mavo::Node#2>").setNodeName("CalibrationResultNode");
  auto& receiver = qarn::mavo::addNewChild<Collector<typename Workflow::calibration_result_typelist>>(top, "Sink");
  EXPECT_THROW(ms.connectCalibrationResultNode(receiver), std::bad_cast);
}

/// Runs `Run` (an MsWorkflowRun) over `info` with its analysis name moved into a folder that does
/// not exist, so that "IsotopeClustersOutput" (a `FeatureWriterNode`) cannot open the
/// ".features" file: the run goes on with the one event "FeatureWriterError", gives one result
/// with features, and the writer still sends its done signal. The results go to `results`.
template <class Run, class FeatureWriterNode, class Result>
void expectFailedFeatureFileGoesOn(qarn::io::mavo::MsInputInfo info, std::vector<Result>& results) {
  info.analysisName = "missing/" + info.analysisName;
  Run run({info});
  std::atomic<int> doneSignals{0};
  tbb::flow::function_node<tbb::flow::continue_msg> done(run.top.get_tbb_flow_graph(), tbb::flow::unlimited,
                                                         [&doneSignals](tbb::flow::continue_msg) { ++doneSignals; });
  auto& writer = dynamic_cast<FeatureWriterNode&>(run.ms.getChildByName("IsotopeClustersOutput"));
  tbb::flow::make_edge(writer.continue_msg_port(), done);

  run.run();
  EXPECT_FALSE(run.top.wasAborted());
  EXPECT_EQ(run.events, std::vector<std::string>{"Ms.IsotopeClustersOutput.FeatureWriterError"});
  results = run.results();
  ASSERT_EQ(results.size(), 1u);
  EXPECT_GT(results[0].featureTable.size(), 0u);
  EXPECT_EQ(doneSignals.load(), 1);
}

}  // namespace qarn::test_support
