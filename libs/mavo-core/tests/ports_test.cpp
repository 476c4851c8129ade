#include "test_nodes.hpp"

#include <mavo/nodes/add_new_child.hpp>
#include <mavo/nodes/top_level_workflow.hpp>

#include <parameters/parameter_set.hpp>

#include <gtest/gtest.h>

#include <thread>

using namespace qarn::mavo;
using namespace mavo_test;

namespace {

/// A node whose ports exist but whose flow-graph nodes were never built.
class Unbuilt : public Node, public Inputs<IntList>, public Outputs<IntList> {
public:
  Unbuilt(ITopLevelWorkflow& topLevel, std::string const& name) : Node(topLevel, name) {}
};

class Throwing : public Node {
public:
  Throwing(ITopLevelWorkflow& topLevel, std::string const& name) : Node(topLevel, name) { throw std::length_error("no"); }
};

Stage::Body identity() {
  return [](int v, IAlgorithmCallback const&) { return v; };
}

}  // namespace

TEST(Ports, OneOutputToThreeInputsAndTwoOutputsToOneInput) {
  TopLevelWorkflow top("Top");
  auto& source = addNewChild<CountingSource>(top, "Source", 10);
  auto& fanOut = addNewChild<Stage>(top, "FanOut", identity());
  auto& other = addNewChild<Stage>(top, "Other", identity());
  RecordingSink* sinks[] = {&addNewChild<RecordingSink>(top, "S1"), &addNewChild<RecordingSink>(top, "S2"),
                            &addNewChild<RecordingSink>(top, "S3")};
  ports_details::makeEdge<0, 0>(&source, &fanOut);
  ports_details::makeEdge<0, 0>(&source, &other);
  for (auto* sink : sinks) ports_details::makeEdge<0, 0>(&fanOut, sink);
  ports_details::makeEdge<0, 0>(&other, sinks[2]);

  EXPECT_EQ(fanOut.outputPort<0>().edgeCount, 3u);
  EXPECT_EQ(fanOut.getNumConnections(), 3u);
  EXPECT_EQ(source.outputPort<0>().edgeCount, 2u);
  EXPECT_TRUE(sinks[2]->inputPort<0>().connected);
  EXPECT_EQ(sinks[2]->inputPort<0>().upstreamEdgeCount, &other.outputPort<0>().edgeCount);
  EXPECT_EQ(sinks[2]->getConnectedFrom(), static_cast<OutputsBase const*>(&other));
  EXPECT_FALSE(fanOut.outputPort<0>().sender == nullptr);

  top.setParameters(top.getParameterDefinition());
  top.startExecution();
  top.joinAndMaybeRethrow();
  EXPECT_EQ(sinks[0]->probe().getPackets().size(), 10u);
  EXPECT_EQ(sinks[1]->probe().getPackets().size(), 10u);
  EXPECT_EQ(sinks[2]->probe().getPackets().size(), 20u);
}

TEST(Ports, NullNodesAndUnbuiltPortsAreRefusedWithoutBookkeeping) {
  TopLevelWorkflow top("Top");
  auto& source = addNewChild<CountingSource>(top, "Source", 1);
  auto& unbuilt = addNewChild<Unbuilt>(top, "Unbuilt");
  Stage* none = nullptr;
  try {
    ports_details::makeEdge<0, 0>(&source, none);
    FAIL();
  } catch (std::invalid_argument const& e) {
    EXPECT_STREQ(e.what(), "need non-null 'from' and 'to' arguments");
  }
  try {
    ports_details::makeEdge<0, 0>(&source, &unbuilt);
    FAIL();
  } catch (std::runtime_error const& e) {
    EXPECT_STREQ(e.what(), "Can't connect ports that are nullptr.");
  }
  EXPECT_EQ(source.outputPort<0>().edgeCount, 0u);
  EXPECT_FALSE(unbuilt.inputPort<0>().connected);
}

TEST(AddNewChild, FailuresLeaveNothingAdded) {
  TopLevelWorkflow top("Top");
  auto& first = addNewChild<Stage>(top, "Same", identity());
  EXPECT_THROW(addNewChild<Stage>(top, "Same", identity()), std::runtime_error);
  EXPECT_THROW(addNewChild<Throwing>(top, "T"), std::length_error);
  ASSERT_EQ(top.getChildNodes().size(), 1u);
  EXPECT_EQ(top.getChildNodes()[0], &first);
}

TEST(Probe, ConcurrentPacketsAreAllKept) {
  Probe<IntItem> probe;
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&probe, t] {
      for (int i = 0; i < 100; ++i) probe.addPacket(makeIntItem(t * 100 + i));
    });
  }
  for (auto& thread : threads) thread.join();
  std::set<int> values;
  for (auto const& packet : probe.getPackets()) values.insert(valueOf(packet));
  EXPECT_EQ(values.size(), 400u);
}
