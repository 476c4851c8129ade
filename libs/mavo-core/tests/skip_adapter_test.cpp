/*
 * Checks the skip_computation parameter, which makes a node hand its input on instead of running
 * its body. It is offered only where input and output type lists are equal, since only then can
 * the input objects serve as output. The first two tests ask the adapter and the default parameter
 * sets directly. SkipChain then runs a real node with one collector fed by its source and one by
 * its output, so that both sides can be compared object by object.
 */
#include "node_template_support.hpp"

#include <mavo/nodes/algorithm_node.hpp>
#include <mavo/nodes/internal/skip_helpers.hpp>
#include <mavo/nodes/source_node.hpp>

#include <gtest/gtest.h>

#include <set>

using namespace node_test;

namespace {

// The counterexample with int in and text out: an int can't stand in for the string, so this body
// gets no skip parameter.
struct IntToTextBody {
  using input_typelist = IntList;
  using output_typelist = boost::mpl::vector<std::string>;
  static void getParameterDefinition(IParameterSet&) {}
  static void getEventList(std::set<std::string>&) {}
  void setParameters(IParameterSet const&) {}
  void process(int const& in, std::string& out) const { out = std::to_string(in); }
};

}  // namespace

TEST(SkipAdapter, OnlyBodiesWithEqualListsOfferTheSkipParameter) {
  ParameterSet const same = getDefaultParameterSet<AddOneBody>();
  ASSERT_NE(same.getParameterObject("skip_computation"), nullptr);
  EXPECT_FALSE(boost::any_cast<bool>(same.getParameterValueAny("skip_computation")));
  EXPECT_EQ(same.getName(), "");

  EXPECT_TRUE(getDefaultParameterSet<IntToTextBody>().empty());
  EXPECT_EQ(getDefaultParameterSet<IntSourceBody>().getParameterObject("skip_computation"), nullptr);
  EXPECT_EQ(getDefaultParameterSet<IntSinkBody>().getParameterObject("skip_computation"), nullptr);
  EXPECT_TRUE(test_input_output_adapter<AddOneBody>::ioSame);
  EXPECT_FALSE(test_input_output_adapter<IntSourceBody>::ioSame);
  EXPECT_FALSE(test_input_output_adapter<IntSinkBody>::ioSame);

  // Both calls are made, but the lambda runs only for AddOneBody, whose lists are equal, which
  // leaves the count at 1.
  int runs = 0;
  test_input_output_adapter<IntToTextBody>::extendIfIOSame([&] { ++runs; });
  test_input_output_adapter<AddOneBody>::extendIfIOSame([&] { ++runs; });
  EXPECT_EQ(runs, 1);
}

TEST(SkipAdapter, CopyStepRefusesBodiesWithDifferentLists) {
  PayloadTuple<IntList> in(std::make_shared<int>(1));
  PayloadTuple<boost::mpl::vector<std::string>> out;
  // A null body is enough here, because the call is expected to throw rather than to copy
  // anything.
  EXPECT_EQ(messageOf<std::runtime_error>([&] { test_input_output_adapter<IntToTextBody>::_skipInternal(static_cast<IntToTextBody const*>(nullptr), in, out); }), "can not skip node, where input_typelist is not equal output_typelist");
}

namespace {

struct SkipChain : Harness {
  // The nodes are created by the member initialisers below, which run before this body, so all of
  // them exist when the edges are made. The source has two edges, so "Inputs" sees the same items
  // as the node under test.
  SkipChain() {
    ports_details::makeEdge<0, 0>(&source, &node);
    ports_details::makeEdge<0, 0>(&source, &inputs);
    ports_details::makeEdge<0, 0>(&node, &outputs);
    tbb::flow::make_edge(node.continue_port(), signals.receiver());
  }
  // The callback changes the parameter set before the run; the path is the workflow name, a dot
  // and the node name.
  void go(bool skip) {
    parameterise([&](ParameterSet& p) { p.findParameterSet("W.Node")->setParameterValue("skip_computation", skip); });
    run();
  }
  SourceNode<IntSourceBody>& source = addNewChild<SourceNode<IntSourceBody>>(w, "Source");
  AlgorithmNode<AddOneBody>& node = addNewChild<AlgorithmNode<AddOneBody>>(w, "Node");
  Collector& inputs = addNewChild<Collector>(w, "Inputs");
  Collector& outputs = addNewChild<Collector>(w, "Outputs");
  ContinueCounter signals{top.get_tbb_flow_graph()};
};

// Compares values without regard to order, as the node need not deliver its results in input
// order.
std::multiset<int> sorted(std::vector<int> const& values) { return {values.begin(), values.end()}; }

}  // namespace

TEST(SkipAdapter, SkippedNodePassesTheInputObjectsUnderNewIdentities) {
  SkipChain t;
  t.go(true);
  EXPECT_EQ(sorted(t.outputs.items.values()), (std::multiset<int>{0, 1, 2}));  // the body did not run
  std::set<int const*> inputObjects;
  std::set<std::string> inputIds;
  for (auto const& item : t.inputs.items.items()) {
    inputObjects.insert(std::get<0>(item.getData()).get());
    inputIds.insert(item.getId().str());
  }
  for (auto const& item : t.outputs.items.items()) {
    // The address is looked up, not the value: the output holds the very object the source made,
    // not a copy.
    EXPECT_EQ(inputObjects.count(std::get<0>(item.getData()).get()), 1u);
    EXPECT_EQ(inputIds.count(item.getId().str()), 0u);
    // Tags set by the source survive the skip although the item has a new id.
    EXPECT_EQ(boost::any_cast<int>(item.getTagAny("produced")), *std::get<0>(item.getData()));
  }
  // A skipped item counts like a computed one in the continue signals, the node's statistics and
  // the recorded completions.
  EXPECT_EQ(t.signals.count(), 3);
  EXPECT_EQ(t.node.getNumProcessedItems(), 3u);
  EXPECT_EQ(t.w.completions("Node"), 3u);
}

TEST(SkipAdapter, NodeWithSkipOffRunsItsBody) {
  SkipChain t;
  t.go(false);
  // The same inputs 0, 1 and 2, now each raised by one.
  EXPECT_EQ(sorted(t.outputs.items.values()), (std::multiset<int>{1, 2, 3}));
}
