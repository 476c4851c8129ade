// The precursor source as a serial algorithm node behind the input source, as the ion-mobility
// workflow places it.

#include "input_fixtures.hpp"

#include <mavo-tims-readers/tims_precursor_info_source.hpp>

#include <mavo/datatypes/workflow_item.hpp>
#include <mavo/nodes/add_new_child.hpp>
#include <mavo/nodes/algorithm_node.hpp>
#include <mavo/nodes/i_progress_report_receiver.hpp>
#include <mavo/nodes/node.hpp>
#include <mavo/nodes/ports.hpp>
#include <mavo/nodes/source_node.hpp>
#include <mavo/nodes/top_level_workflow.hpp>
#include <mavo/nodes/workflow.hpp>
#include <parameters/parameter_set.hpp>

#include <boost/mpl/vector.hpp>

#include <oneapi/tbb/flow_graph.h>

#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <vector>

namespace {

using namespace ioutils_test;
using namespace qarn::mavo;
using qarn::algorithm::PrecursorInfo;
using qarn::io::mavo::TimsPrecursorInfoSource;

using PrecursorList = boost::mpl::vector<std::vector<PrecursorInfo>>;
using PrecursorItem = ItemOf<PrecursorList>;

// Progress reports that reach this workflow are dropped.
class PlainWorkflow : public Workflow, public IProgressReportReceiver {
public:
  using Workflow::Workflow;
  void processProgressReport(std::string const&, Taggable const&, double) override {}
};

/// Keeps the precursor lists it receives.
class PrecursorCollector : public Node, public Inputs<PrecursorList> {
public:
  // As node_ is the last member, the mutex and the lists its body uses are built before it and
  // destroyed after it.
  PrecursorCollector(ITopLevelWorkflow& topLevel, std::string const& name)
      : Node(topLevel, name), node_(topLevel.get_tbb_flow_graph(), tbb::flow::unlimited, [this](PrecursorItem const& item) {
          std::lock_guard<std::mutex> lock(mutex);
          // Stores a copy of the whole list, so one entry in lists stands for one item received,
          // however many precursors it holds.
          lists.push_back(*std::get<0>(item.getData()));
          return tbb::flow::continue_msg();
        }) {
    inputPort<0>().receiver = &node_;
  }
  std::mutex mutex;
  std::vector<std::vector<PrecursorInfo>> lists;

private:
  tbb::flow::function_node<PrecursorItem, tbb::flow::continue_msg, tbb::flow::lightweight> node_;
};

// A chain of three nodes: the source describes the store, the algorithm node turns that
// description into a precursor list, and the collector keeps the list. The format is fixed to tdf,
// so a test varies only the file.
struct Flow {
  TopLevelWorkflow top{"Top"};
  PlainWorkflow& w = addNewChild<PlainWorkflow>(top, "W");
  SourceNode<InputInfoSource>& source = addNewChild<SourceNode<InputInfoSource>>(w, "Input");
  // The node type is written out twice and both places must agree, since the reference binds to
  // what addNewChild returns.
  AlgorithmNode<TimsPrecursorInfoSource, detail::NoCacheMaker, true>& precursors =
      addNewChild<AlgorithmNode<TimsPrecursorInfoSource, detail::NoCacheMaker, true>>(w, "PrecursorInfoSource");
  PrecursorCollector& collector = addNewChild<PrecursorCollector>(w, "Collector");

  explicit Flow(std::string const& fileName) {
    // Both edges are in place before the first run; without the second one the lists would never
    // reach the collector.
    ports_details::makeEdge<0, 0>(&source, &precursors);
    ports_details::makeEdge<0, 0>(&precursors, &collector);
    ParameterSet definition = top.getParameterDefinition();
    auto input = definition.findParameterSet("W.Input");
    input->setParameterValue("filename", fileName);
    input->setParameterValue("dataFormat", std::string("tdf"));
    top.setParameters(definition);
  }
  void run() {
    top.startExecution();
    // Waiting here lets the tests read lists without taking the mutex.
    top.joinAndMaybeRethrow();
  }
  /// The information text of the first event whose path holds `name`; "" when there is none.
  std::string eventInfo(std::string const& name) {
    std::string info;
    // The loop empties the queue even after a match, so a second call after the same run finds
    // nothing. A matching event with an empty text does not count as found, and a later match may
    // still supply the result.
    while (auto event = top.tryPopEventQueue()) {
      if (info.empty() && event->getPathName().find(name) != std::string::npos) info = event->getInfo();
    }
    return info;
  }
};

TEST(PrecursorSourceNode, ListsThePrecursorsOfTheDescribedStore) {
  Store store;
  Flow flow(store.file());
  flow.run();
  EXPECT_FALSE(flow.top.wasAborted());
  // One description in gives one list out. The size checks are fatal because the loop below
  // indexes into the list.
  ASSERT_EQ(flow.collector.lists.size(), 1u);
  ASSERT_EQ(flow.collector.lists[0].size(), store.result.truth.precursors.size());
  for (std::size_t k = 0; k < store.result.truth.precursors.size(); ++k) {
    // Comparing by position checks the order of the precursors as well as their numbers.
    EXPECT_EQ(flow.collector.lists[0][k].number, store.result.truth.precursors[k].id);
  }
}

TEST(PrecursorSourceNode, CorruptDataAbortsTheRun) {
  Store store;
  // The table is emptied before the flow is built, so the run meets the edited store from its
  // start.
  store.edit("DELETE FROM TimsCalibration");
  Flow flow(store.file());
  flow.run();
  EXPECT_TRUE(flow.top.wasAborted());
  // No partial list may leave the node when the run aborts.
  EXPECT_TRUE(flow.collector.lists.empty());
  // The text names the file and the parent frame of the first precursor, for example the path
  // followed by ", frame 3" if that frame is 3. The call to at(0) throws if the store was
  // generated without precursors.
  EXPECT_EQ(flow.eventInfo("DataCorrupt"),
            store.file() + ", frame " + std::to_string(store.result.truth.precursors.at(0).parentFrame));
}

}  // namespace
