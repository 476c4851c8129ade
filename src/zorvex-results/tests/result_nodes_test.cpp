// The result bodies placed in framework nodes: their parameter keys and events, and the feature
// writer's database failure travelling as a Continue event while the run goes on.
#include <zorvex/feature_writer.hpp>
#include <zorvex/gather_pelta_result.hpp>
#include <zorvex/gather_zvx_result.hpp>
#include <zorvex/mini_features_converter.hpp>

#include "deisotoping_result_fixture.hpp"

#include <mavo/nodes/add_new_child.hpp>
#include <mavo/nodes/algorithm_node.hpp>
#include <mavo/nodes/node.hpp>
#include <mavo/nodes/ports.hpp>
#include <mavo/nodes/sink_node.hpp>
#include <mavo/nodes/top_level_workflow.hpp>
#include <parameters/parameter_set.hpp>
#include <qarn/test_support/temp_dir.hpp>

#include <boost/filesystem.hpp>
#include <gtest/gtest.h>
#include <oneapi/tbb/flow_graph.h>

#include <map>
#include <set>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace zorvex_test;
using namespace qarn::mavo;
using qarn::test_support::TempDir;
using Writer = qarn::zvx::FeatureWriter<cd::TimsInputClusterTable>;
using WriterInput = Writer::input_typelist;

/// Sends one prepared item per run.
class OneItemSource : public Node, public Outputs<WriterInput> {
public:
  using item_type = ItemOf<WriterInput>;
  // Builds the node around a TBB input_node whose body runs again and again until it stops the
  // flow. The first call sets the flag and returns the item, the second call stops, so one run
  // delivers exactly one item.
  OneItemSource(ITopLevelWorkflow& topLevel, std::string const& name, item_type item)
      : Node(topLevel, name), item_(std::move(item)), stage_(topLevel.get_tbb_flow_graph(), [this](tbb::flow_control& control) {
          if (sent_) {
            // After stop() TBB discards the returned value, but the body must still return
            // something, hence the empty item.
            control.stop();
            return item_type();
          }
          sent_ = true;
          return item_;
        }) {
    this->template outputPort<0>().sender = &stage_;
    // Clearing the flag during preparation lets the node deliver its item again. Were it left
    // true, the body would stop on its first call and the sink would receive nothing.
    registerPreparationCallback([this] { sent_ = false; });
  }
  // An input_node is created inactive, so edges can be connected before the item leaves; nothing
  // is sent until this call.
  void startSending() override { stage_.activate(); }

private:
  item_type item_;
  bool sent_ = false;
  // Declared last so that the item and the flag, which the body reads through this, are
  // initialised before the stage exists.
  tbb::flow::input_node<item_type> stage_;
};

TEST(ResultNodes, BodiesDeclareTheirParametersAndEventsInNodes) {
  TopLevelWorkflow top("Top");
  addNewChild<SinkNode<Writer, false>>(top, "IsotopeClustersOutput");
  addNewChild<AlgorithmNode<qarn::zvx::MiniFeaturesConverter<qarn::zvx::FeatureFinder4d, cd::TimsInputClusterTable>>>(
      top, "MiniFeatureConverter");
  addNewChild<AlgorithmNode<qarn::zvx::pelta::GatherPeltaResult>>(top, "GatherPeltaResult");
  addNewChild<AlgorithmNode<qarn::zvx::GatherZvxResult>>(top, "GatherZvxResult");
  // The expected keys all belong to the writer, so this exact comparison also proves that the
  // other three bodies add no parameter of their own.
  EXPECT_EQ(top.getParameterDefinition().getKeys(),
            (std::vector<std::string>{"IsotopeClustersOutput.allParameters", "IsotopeClustersOutput.enable",
                                      "IsotopeClustersOutput.writeRawPeaks"}));
  EXPECT_EQ(top.getEventList(), std::set<std::string>{"IsotopeClustersOutput.FeatureWriterError"});
}

TEST(ResultNodes, WriterFailureIsAContinueEventOfTheRun) {
  TempDir dir("zorvex-node");
  auto info = std::make_shared<qarn::io::mavo::MsInputInfo>();
  info->fileName = dir.file("analysis.tdf");
  info->analysisName = "run7.d";
  auto map = std::make_shared<TimsMap>(makeSmallResult(false));
  // The same cluster twice in one feature: the file's mapping key refuses it.
  map->m_clusters[0].m_components.push_back(ComponentHandle(map->m_componentTable, 0));
  // Adds an intensity to match the added component, keeping the two lists in step so that the
  // repeated cluster is the irregularity under test.
  map->m_clusters[0].m_isotopeIntensities.push_back(1.0f);
  auto precursors = std::make_shared<std::vector<qarn::algorithm::PrecursorInfo>>();

  TopLevelWorkflow top("Top");
  auto& source = addNewChild<OneItemSource>(top, "Source", OneItemSource::item_type(std::make_tuple(info, map, precursors)));
  auto& sink = addNewChild<SinkNode<Writer, false>>(top, "IsotopeClustersOutput");
  // With Continue the writer's error is queued as an event and the run goes on, which is why the
  // join below is expected to return without throwing.
  sink.setEventPolicy("FeatureWriterError", EventPolicy::Continue);
  ports_details::makeEdge<0, 0>(&source, &sink);
  ParameterSet parameters = top.getParameterDefinition();
  // The value goes into the tree before setParameters hands the tree to the workflow, and both
  // precede startExecution.
  parameters.setParameterValue("IsotopeClustersOutput.enable", true);
  top.setParameters(parameters);
  top.startExecution();
  top.joinAndMaybeRethrow();
  // Drained after the join, when the run has ended and no further event can arrive. The path name
  // is the node's name, a dot and the event's name.
  std::vector<std::string> events;
  while (auto event = top.tryPopEventQueue()) events.push_back(event->getPathName());
  EXPECT_EQ(events, std::vector<std::string>{"IsotopeClustersOutput.FeatureWriterError"});
  // The item whose writing failed still counts as processed.
  EXPECT_EQ(sink.getNumProcessedItems(), 1u);
  // A failed write leaves neither an output nor a temporary file beside the data.
  EXPECT_TRUE(boost::filesystem::is_empty(dir.path()));
}

}  // namespace
