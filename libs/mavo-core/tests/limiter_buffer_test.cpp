#include "node_template_support.hpp"

#include <mavo/nodes/algorithm_node.hpp>
#include <mavo/nodes/buffer_node.hpp>
#include <mavo/nodes/function_node.hpp>
#include <mavo/nodes/limiter_node.hpp>
#include <mavo/nodes/source_node.hpp>

#include <gtest/gtest.h>

#include <oneapi/tbb/global_control.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <future>

using namespace node_test;

namespace {

/// buffer -> limiter -> collector, fed and released by hand.
struct Gate : Harness {
  explicit Gate(std::size_t limit) : limiter(addNewChild<LimiterNode<IntList>>(w, limit)) {
    ports_details::makeEdge<0, 0>(&buffer, &limiter);
    ports_details::makeEdge<0, 0>(&limiter, &passed);
  }
  void offer(int count) {
    for (int i = 0; i < count; ++i) buffer.inputPort<0>().receiver->try_put(IntItem(std::make_tuple(std::make_shared<int>(i))));
    settle();
  }
  void release() {
    limiter.decrement_port().try_put(tbb::flow::continue_msg());
    settle();
  }
  void settle() { top.get_tbb_flow_graph().wait_for_all(); }
  std::size_t passedCount() const { return passed.items.items().size(); }

  BufferNode<IntList>& buffer = addNewChild<BufferNode<IntList>>(w, "Buffer");
  LimiterNode<IntList>& limiter;
  Collector& passed = addNewChild<Collector>(w, "Passed");
};

}  // namespace

TEST(LimiterNode, LetsOneMoreItemPassPerContinueMessage) {
  Gate g(1);
  g.offer(3);
  EXPECT_EQ(g.passedCount(), 1u);
  g.release();
  EXPECT_EQ(g.passedCount(), 2u);
  g.release();
  EXPECT_EQ(g.passedCount(), 3u);
  // releases while nothing is counted are no credit for later items
  g.release();
  g.release();
  g.offer(2);
  EXPECT_EQ(g.passedCount(), 4u);
}

TEST(LimiterNode, LimitZeroKeepsEveryItemInTheBuffer) {
  Gate g(0);
  g.offer(2);
  g.release();
  EXPECT_EQ(g.passedCount(), 0u);
}

TEST(LimiterNode, IsNamedByItsWorkflowWhileTheBufferKeepsItsName) {
  Gate g(1);
  EXPECT_FALSE(g.limiter.getNodeName().empty());
  EXPECT_EQ(g.buffer.getNodeName(), "Buffer");
  EXPECT_EQ(g.limiter.getNumProcessedItems(), 0u);
}

namespace {

/// Counts the items inside its body at once; throws its event at "eventAt".
struct CountingBody {
  using input_typelist = IntList;
  using output_typelist = boost::mpl::vector<double>;
  static void getParameterDefinition(IParameterSet& set) { EventSettings::declare(set); }
  static void getEventList(std::set<std::string>& events) { EventSettings::declareEvents(events); }
  void setParameters(IParameterSet const& set) { events.read(set); }
  void process(int const& in, double& out) const {
    int const now = ++inside;
    int seen = maxInside.load();
    while (now > seen && !maxInside.compare_exchange_weak(seen, now)) {
    }
    std::this_thread::sleep_for(std::chrono::microseconds(200));
    --inside;
    events.maybeThrow(in);
    out = in;
  }
  EventSettings events;
  static inline std::atomic<int> inside{0};
  static inline std::atomic<int> maxInside{0};
};

}  // namespace

// source -> buffer -> limiter(1) -> concurrent algorithm node, whose continue port releases the
// limiter: one item at a time, and an item whose output is suppressed releases its slot too.
TEST(LimiterNode, SuppressedItemOfTheReleasingNodeFreesItsSlot) {
  Harness h;
  auto& source = addNewChild<SourceNode<IntSourceBody>>(h.w, "Source");
  auto& buffer = addNewChild<BufferNode<IntList>>(h.w, "Buffer");
  auto& limiter = addNewChild<LimiterNode<IntList>>(h.w, 1);
  auto& node = addNewChild<AlgorithmNode<CountingBody>>(h.w, "Node");
  ports_details::makeEdge<0, 0>(&source, &buffer);
  ports_details::makeEdge<0, 0>(&buffer, &limiter);
  ports_details::makeEdge<0, 0>(&limiter, &node);
  tbb::flow::make_edge(node.continue_port(), limiter.decrement_port());
  std::atomic<int> outputs{0};
  tbb::flow::function_node<ItemOf<boost::mpl::vector<double>>> count(h.top.get_tbb_flow_graph(), tbb::flow::unlimited,
                                                                    [&](auto const&) {
                                                                      ++outputs;
                                                                      return tbb::flow::continue_msg();
                                                                    });
  tbb::flow::make_edge(node.getTbbNode(), count);
  node.setEventPolicy("Boom", EventPolicy::SuppressOutput);
  h.parameterise([](ParameterSet& p) {
    p.findParameterSet("W.Source")->setParameterValue("count", 6);
    p.findParameterSet("W.Node")->setParameterValue("eventAt", 1);
  });
  CountingBody::maxInside = 0;
  for (int run = 0; run < 2; ++run) {  // the second run starts with a fresh count
    outputs = 0;
    h.run();
    EXPECT_EQ(outputs.load(), 5);
    EXPECT_EQ(node.getNumProcessedItems(), 5u);
  }
  EXPECT_EQ(CountingBody::maxInside.load(), 1);
}

// A source keeps the item a full limiter refused and offers it again once a slot is free, so a
// source may feed a limiter without a buffer in between.
TEST(LimiterNode, SourceHoldsARefusedItemUntilTheLimiterTakesIt) {
  Harness h;
  auto& source = addNewChild<SourceNode<IntSourceBody>>(h.w, "Source");
  auto& limiter = addNewChild<LimiterNode<IntList>>(h.w, 1);
  auto& node = addNewChild<AlgorithmNode<CountingBody>>(h.w, "Node");
  auto& out = addNewChild<Collector>(h.w, "Out");
  auto& toInt = addNewChild<FunctionNode<boost::mpl::vector<double>, IntList>>(
      h.w,
      [](ItemOf<boost::mpl::vector<double>> const& item) {
        return IntItem(std::make_tuple(std::make_shared<int>(static_cast<int>(*std::get<0>(item.getData())) + 1)), item);
      },
      "ToInt");
  ports_details::makeEdge<0, 0>(&source, &limiter);
  ports_details::makeEdge<0, 0>(&limiter, &node);
  ports_details::makeEdge<0, 0>(&node, &toInt);
  ports_details::makeEdge<0, 0>(&toInt, &out);
  CountingBody::maxInside = 0;
  tbb::flow::make_edge(node.continue_port(), limiter.decrement_port());
  h.parameterise([](ParameterSet& p) { p.findParameterSet("W.Source")->setParameterValue("count", 8); });
  h.run();
  auto values = out.items.values();
  std::sort(values.begin(), values.end());  // only completeness matters here
  EXPECT_EQ(values, (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8}));
  EXPECT_EQ(source.getNumProcessedItems(), 8u);
  EXPECT_EQ(CountingBody::maxInside.load(), 1);
}

// Making the edge from a buffer to its successor already schedules a flow-graph task, while the
// graph is being built. A run must not wait for it forever when the task pool has no worker
// threads (one CPU, or parallelism limited to the calling threads).
TEST(BufferNode, GraphWithABufferRunsWhenThePoolHasNoWorkerThreads) {
  tbb::global_control const callersOnly(tbb::global_control::max_allowed_parallelism, 1);
  auto passed = std::async(std::launch::async, [] {
    Harness h;
    auto& source = addNewChild<SourceNode<IntSourceBody>>(h.w, "Source");
    auto& buffer = addNewChild<BufferNode<IntList>>(h.w, "Buffer");
    auto& out = addNewChild<Collector>(h.w, "Out");
    ports_details::makeEdge<0, 0>(&source, &buffer);
    ports_details::makeEdge<0, 0>(&buffer, &out);
    h.parameterise([](ParameterSet& p) { p.findParameterSet("W.Source")->setParameterValue("count", 5); });
    h.run();
    return out.items.items().size();
  });
  if (passed.wait_for(std::chrono::seconds(60)) != std::future_status::ready) {
    std::fprintf(stderr, "a run without worker threads is still waiting after 60 s: hung\n");
    std::_Exit(EXIT_FAILURE);
  }
  EXPECT_EQ(passed.get(), 5u);
}
