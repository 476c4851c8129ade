// A data error raised through the processing-event routine inside a body that a real algorithm
// node runs arrives as that node's event, under the node's policy.
#include <cluster-deisotoping/deisotoping_tables.hpp>
#include <cluster-deisotoping/store/peak_order_texts.hpp>
#include <cluster-deisotoping/store/peak_table.hpp>

#include <mavo/nodes/add_new_child.hpp>
#include <mavo/nodes/algorithm_node.hpp>
#include <mavo/nodes/core_event.hpp>
#include <mavo/nodes/event_policy.hpp>
#include <mavo/nodes/ports.hpp>
#include <mavo/nodes/source_node.hpp>
#include <mavo/nodes/top_level_workflow.hpp>
#include <mavo/nodes/workflow.hpp>
#include <mavo/parameters/i_parameterset.hpp>

#include <parameters/parameter_set.hpp>

#include <boost/mpl/vector.hpp>

#include <gtest/gtest.h>

#include <atomic>
#include <set>
#include <string>
#include <vector>

namespace qarn::algorithm::cluster_deisotoping {
namespace {

using namespace qarn::mavo;

/// Produces the numbers 0 and 1.
struct TwoItemsSource {
  using output_typelist = boost::mpl::vector<int>;
  static void getParameterDefinition(IParameterSet&) {}
  static void getEventList(std::set<std::string>&) {}
  void setParameters(IParameterSet const&) {}
  // Once next reaches 2 this returns false and leaves value alone, so the node sees item 0, then
  // item 1, then the end of the input.
  bool produce(int& value, IMetaData&) {
    if (next >= 2) return false;
    value = next++;
    return true;
  }
  int next = 0;
};

/// Checks the order of a peak table: item 1 gets a table whose retention time falls.
struct CheckOrderBody {
  using input_typelist = boost::mpl::vector<int>;
  using output_typelist = boost::mpl::vector<int>;
  static void getParameterDefinition(IParameterSet&) {}
  // The same string serves three times: declared here, used by the test to set the policy, and
  // expected as the last part of the event's path name.
  static void getEventList(std::set<std::string>& events) { events.insert("wrongRtOrder"); }
  void setParameters(IParameterSet const&) {}
  void process(int const& in, int& out) const {
    // Item 0 gets retention times 10 and 11, item 1 gets 10 and 9. The other columns are constant,
    // so only the retention time can break the order.
    StoreTable const table({10.0f, in == 1 ? 9.0f : 11.0f}, {1.0f, 1.0f}, {500.0, 500.0}, {1.0f, 1.0f});
    // Does not return for item 1, so the assignment to out below is reached for item 0 only.
    checkOrder(table);
    out = in;
  }
};

TEST(FailureRoutines, AProcessingEventLeavingANodeBodyBecomesThatNodesEvent) {
  TopLevelWorkflow top("Top");
  Workflow& w = addNewChild<Workflow>(top, "W");
  auto& source = addNewChild<SourceNode<TwoItemsSource>>(w, "Source");
  auto& node = addNewChild<AlgorithmNode<CheckOrderBody>>(w, "Deisotoping");
  ports_details::makeEdge<0, 0>(&source, &node);
  // The sink runs with unlimited concurrency, so its body may be entered by several threads at
  // once and the counter must be atomic.
  std::atomic<int> passed{0};
  tbb::flow::function_node<ItemOf<boost::mpl::vector<int>>, tbb::flow::continue_msg> sink(
      top.get_tbb_flow_graph(), tbb::flow::unlimited, [&](auto const&) {
        ++passed;
        return tbb::flow::continue_msg();
      });
  tbb::flow::make_edge(node.getTbbNode(), sink);
  // Must be set before the execution starts. Under this policy item 1 yields no output, but the
  // run goes on and the event carries no abort flag.
  node.setEventPolicy("wrongRtOrder", EventPolicy::SuppressOutput);

  top.setParameters(top.getParameterDefinition());
  top.startExecution();
  top.joinAndMaybeRethrow();

  // Filled only after the join, when no node can add an event any more.
  std::vector<CoreEvent> events;
  while (auto event = top.tryPopEventQueue()) events.push_back(*event);
  ASSERT_EQ(events.size(), 1u);
  // The path joins the workflow, node and event names; the name of the top-level workflow, "Top",
  // is not part of it.
  EXPECT_EQ(events[0].getPathName(), "W.Deisotoping.wrongRtOrder");
  EXPECT_EQ(events[0].getInfo(), rtFallsText(10.0f, 9.0f));
  EXPECT_FALSE(events[0].getAbortFlag());
  EXPECT_EQ(passed.load(), 1);  // the ordered item went on, the other was suppressed
}

}  // namespace
}  // namespace qarn::algorithm::cluster_deisotoping
