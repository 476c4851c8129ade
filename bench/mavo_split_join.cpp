// bench-deps: mavo-core
//
// Items per second through a fan-out and fan-in: split -> two one-node branches -> tag-matching
// join, at 1, 4 and 16 threads; the same fan-out with one sink per branch and no join, as the
// reference that shows what the join itself costs; and chunks per second out of a chunk producer
// whose limiter is released by the consumer of its chunks.

#include "bench_flow_nodes.hpp"

#include <mavo/datatypes/workflow_item.hpp>
#include <mavo/nodes/add_new_child.hpp>
#include <mavo/nodes/chunk_producer_algorithm_node.hpp>
#include <mavo/nodes/function_node.hpp>
#include <mavo/nodes/join_node.hpp>
#include <mavo/nodes/ports.hpp>
#include <mavo/nodes/split_node.hpp>
#include <mavo/nodes/top_level_workflow.hpp>

#include <parameters/i_parameterset.hpp>
#include <parameters/parameter_set.hpp>

#include <benchmark/benchmark.h>
#include <boost/mpl/vector.hpp>
#include <oneapi/tbb/flow_graph.h>
#include <oneapi/tbb/global_control.h>

#include <atomic>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <tuple>

namespace {

using namespace qarn::mavo;

using IntL = boost::mpl::vector<int>;
using DoubleL = boost::mpl::vector<double>;
using PairL = boost::mpl::vector<int, double>;

using bench::BenchSink;
using bench::BenchSource;

template <class L, class F>
std::function<ItemOf<L>(ItemOf<L> const&)> branch(F compute) {
  return [compute](ItemOf<L> const& in) { return ItemOf<L>(std::make_tuple(compute(std::get<0>(in.getData()))), in); };
}

constexpr int itemsPerRun = 20000;

/// Source -> split -> "Left" (int + 1) and "Right" (double * 2), built in `top`.
struct FanOut {
  explicit FanOut(TopLevelWorkflow& top)
      : source(addNewChild<BenchSource<PairL>>(top, "Source", itemsPerRun, [](int i) {
          return ItemOf<PairL>(std::make_tuple(std::make_shared<int>(i), std::make_shared<double>(i + 0.5)));
        })),
        split(addNewChild<SplitNode<IntL, DoubleL>>(top)),
        left(addNewChild<FunctionNode<IntL, IntL>>(
            top, branch<IntL>([](std::shared_ptr<int> const& v) { return std::make_shared<int>(*v + 1); }), "Left")),
        right(addNewChild<FunctionNode<DoubleL, DoubleL>>(
            top, branch<DoubleL>([](std::shared_ptr<double> const& v) { return std::make_shared<double>(*v * 2); }), "Right")) {
    ports_details::makeEdge<0, 0>(&source, &split);
    ports_details::makeEdge<0, 0>(&split, &left);
    ports_details::makeEdge<1, 0>(&split, &right);
  }
  BenchSource<PairL>& source;
  SplitNode<IntL, DoubleL>& split;
  FunctionNode<IntL, IntL>& left;
  FunctionNode<DoubleL, DoubleL>& right;
};

/// Runs `top` once per iteration; `received` must then be `perItem` times the items sent.
void runAndCount(benchmark::State& state, TopLevelWorkflow& top, std::function<long()> const& received, long perItem) {
  for (auto _ : state) {
    top.setParameters(top.getParameterDefinition());
    top.startExecution();
    top.joinAndMaybeRethrow();
  }
  if (received() != static_cast<long>(state.iterations()) * itemsPerRun * perItem) state.SkipWithError("items were lost");
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * itemsPerRun);
}

void BM_SplitTwoBranchesJoin(benchmark::State& state) {
  tbb::global_control limit(tbb::global_control::max_allowed_parallelism, static_cast<std::size_t>(state.range(0)));
  TopLevelWorkflow top("bench");
  FanOut fan(top);
  auto& join = addNewChild<JoinNode<TagMatching, IntL, DoubleL>>(top, fan.split);
  auto& sink = addNewChild<BenchSink<PairL>>(top, "Sink");
  ports_details::makeEdge<0, 0>(&fan.left, &join);
  ports_details::makeEdge<0, 1>(&fan.right, &join);
  ports_details::makeEdge<0, 0>(&join, &sink);
  runAndCount(state, top, [&] { return sink.received.load(); }, 1);
}

BENCHMARK(BM_SplitTwoBranchesJoin)->ArgName("threads")->Arg(1)->Arg(4)->Arg(16)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_SplitTwoBranchesNoJoin(benchmark::State& state) {
  tbb::global_control limit(tbb::global_control::max_allowed_parallelism, static_cast<std::size_t>(state.range(0)));
  TopLevelWorkflow top("bench");
  FanOut fan(top);
  auto& leftSink = addNewChild<BenchSink<IntL>>(top, "LeftSink");
  auto& rightSink = addNewChild<BenchSink<DoubleL>>(top, "RightSink");
  ports_details::makeEdge<0, 0>(&fan.left, &leftSink);
  ports_details::makeEdge<0, 0>(&fan.right, &rightSink);
  runAndCount(state, top, [&] { return leftSink.received.load() + rightSink.received.load(); }, 2);
}

BENCHMARK(BM_SplitTwoBranchesNoJoin)->ArgName("threads")->Arg(1)->Arg(4)->Arg(16)->Unit(benchmark::kMillisecond)->UseRealTime();

/// Makes `k` chunks of one int each for an input k.
struct CountChunks {
  using input_typelist = IntL;
  using output_typelist = IntL;
  static void getParameterDefinition(IParameterSet&) {}
  static void getEventList(std::set<std::string>&) {}
  void setParameters(IParameterSet const&) {}
  void process(int const& k, int& out) {
    out = next++;
    finished = next >= k;
  }
  bool isFinished() const { return finished; }
  void reset() {
    next = 0;
    finished = false;
  }
  int next = 0;
  bool finished = false;
};

void BM_ChunkProducer(benchmark::State& state) {
  tbb::global_control limit(tbb::global_control::max_allowed_parallelism, static_cast<std::size_t>(state.range(0)));
  static constexpr int inputs = 100;
  static constexpr int chunksPerInput = itemsPerRun / inputs;
  TopLevelWorkflow top("bench");
  auto& source = addNewChild<BenchSource<IntL>>(top, "Source", inputs,
                                                [](int) { return ItemOf<IntL>(std::make_tuple(std::make_shared<int>(chunksPerInput))); });
  auto& chunks = addNewChild<ChunkProducerAlgorithmNode<CountChunks>>(top, std::size_t{50}, "Chunks");
  auto& sink = addNewChild<BenchSink<IntL>>(top, "Sink");
  ports_details::makeEdge<0, 0>(&source, &chunks);
  ports_details::makeEdge<0, 0>(&chunks, &sink);
  tbb::flow::make_edge(sink.done(), chunks.decrement_port());

  runAndCount(state, top, [&] { return sink.received.load(); }, 1);
}

BENCHMARK(BM_ChunkProducer)->ArgName("threads")->Arg(1)->Arg(4)->Arg(16)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
