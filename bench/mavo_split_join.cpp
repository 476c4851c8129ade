// bench-deps: mavo-core
//
// Items per second through a fan-out and fan-in: split -> two one-node branches -> tag-matching
// join, at 1, 4 and 16 threads; the same fan-out with one sink per branch and no join, as the
// reference that shows what the join itself costs; the serial source straight into a sink, the
// ceiling of every benchmark fed by it (the source makes one item at a time); a tag-matching join
// fed by concurrent producers, which shows the join's matching on its own; and chunks per second
// out of a chunk producer whose limiter is released by the consumer of its chunks.

#include "bench_flow_nodes.hpp"

#include <mavo/datatypes/workflow_item.hpp>
#include <mavo/nodes/add_new_child.hpp>
#include <mavo/nodes/chunk_producer_algorithm_node.hpp>
#include <mavo/nodes/function_node.hpp>
#include <mavo/datatypes/item_numberer.hpp>
#include <mavo/nodes/join_node.hpp>
#include <mavo/nodes/node.hpp>
#include <mavo/nodes/ports.hpp>
#include <mavo/nodes/split_node.hpp>
#include <mavo/nodes/top_level_workflow.hpp>

#include <parameters/i_parameterset.hpp>
#include <parameters/parameter_set.hpp>

#include <benchmark/benchmark.h>
#include <boost/mpl/vector.hpp>
#include <oneapi/tbb/flow_graph.h>
#include <oneapi/tbb/global_control.h>

#include <algorithm>
#include <atomic>
#include <cstddef>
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

ItemOf<PairL> makePair(int i) { return ItemOf<PairL>(std::make_tuple(std::make_shared<int>(i), std::make_shared<double>(i + 0.5))); }

/// Items made by concurrent tasks: a serial node hands out tasks of `blockSize` item indices,
/// and every task makes and puts its items in turn (`put(task of the block, index)`). The tasks
/// put straight into a receiver: a flow-graph output port would hold its lock while the
/// receiver takes the item, so they would deliver one item at a time.
class ConcurrentSource : public Node {
public:
  static constexpr int blockSize = 64;

  ConcurrentSource(ITopLevelWorkflow& topLevel, std::string const& name, int count, int tasksPerBlock,
                   std::function<void(int task, int index)> put)
      : Node(topLevel, name),
        count_(count),
        tasksPerBlock_(tasksPerBlock),
        put_(std::move(put)),
        tasks_(topLevel.get_tbb_flow_graph(),
               [this](tbb::flow_control& control) {
                 if (nextTask_ >= tasksPerBlock_ * ((count_ + blockSize - 1) / blockSize)) {
                   control.stop();
                   return 0;
                 }
                 return nextTask_++;
               }),
        producer_(topLevel.get_tbb_flow_graph(), tbb::flow::unlimited, [this](int task) {
          int const begin = (task / tasksPerBlock_) * blockSize;
          int const end = std::min(count_, begin + blockSize);
          for (int i = begin; i < end; ++i) put_(task % tasksPerBlock_, i);
          return tbb::flow::continue_msg();
        }) {
    tbb::flow::make_edge(tasks_, producer_);
    registerPreparationCallback([this] { nextTask_ = 0; });
  }
  void startSending() override { tasks_.activate(); }

private:
  int count_;
  int tasksPerBlock_;
  std::function<void(int, int)> put_;
  int nextTask_ = 0;
  tbb::flow::input_node<int> tasks_;
  tbb::flow::function_node<int, tbb::flow::continue_msg> producer_;
};

/// Split -> "Left" (int + 1) and "Right" (double * 2), built in `top`; the serial source feeds
/// the split through an edge, the concurrent one puts into its port.
struct FanOut {
  explicit FanOut(TopLevelWorkflow& top, bool concurrentSource = false)
      : split(addNewChild<SplitNode<IntL, DoubleL>>(top)),
        left(addNewChild<FunctionNode<IntL, IntL>>(
            top, branch<IntL>([](std::shared_ptr<int> const& v) { return std::make_shared<int>(*v + 1); }), "Left")),
        right(addNewChild<FunctionNode<DoubleL, DoubleL>>(
            top, branch<DoubleL>([](std::shared_ptr<double> const& v) { return std::make_shared<double>(*v * 2); }), "Right")) {
    if (concurrentSource) {
      auto* port = split.inputPort<0>().receiver;
      addNewChild<ConcurrentSource>(top, "Source", itemsPerRun, 1, [port](int, int i) { port->try_put(makePair(i)); });
    } else {
      auto& source = addNewChild<BenchSource<PairL>>(top, "Source", itemsPerRun, makePair);
      ports_details::makeEdge<0, 0>(&source, &split);
    }
    ports_details::makeEdge<0, 0>(&split, &left);
    ports_details::makeEdge<1, 0>(&split, &right);
  }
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

/// Argument 1: 0 for the serial source, 1 for concurrent producers.
void BM_SplitTwoBranchesJoin(benchmark::State& state) {
  tbb::global_control limit(tbb::global_control::max_allowed_parallelism, static_cast<std::size_t>(state.range(0)));
  TopLevelWorkflow top("bench");
  FanOut fan(top, state.range(1) != 0);
  auto& join = addNewChild<JoinNode<TagMatching, IntL, DoubleL>>(top, fan.split);
  auto& sink = addNewChild<BenchSink<PairL>>(top, "Sink");
  ports_details::makeEdge<0, 0>(&fan.left, &join);
  ports_details::makeEdge<0, 1>(&fan.right, &join);
  ports_details::makeEdge<0, 0>(&join, &sink);
  runAndCount(state, top, [&] { return sink.received.load(); }, 1);
}

BENCHMARK(BM_SplitTwoBranchesJoin)
    ->ArgNames({"threads", "concurrentSource"})
    ->ArgsProduct({{1, 4, 16}, {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

void BM_SplitTwoBranchesNoJoin(benchmark::State& state) {
  tbb::global_control limit(tbb::global_control::max_allowed_parallelism, static_cast<std::size_t>(state.range(0)));
  TopLevelWorkflow top("bench");
  FanOut fan(top, state.range(1) != 0);
  auto& leftSink = addNewChild<BenchSink<IntL>>(top, "LeftSink");
  auto& rightSink = addNewChild<BenchSink<DoubleL>>(top, "RightSink");
  ports_details::makeEdge<0, 0>(&fan.left, &leftSink);
  ports_details::makeEdge<0, 0>(&fan.right, &rightSink);
  runAndCount(state, top, [&] { return leftSink.received.load() + rightSink.received.load(); }, 2);
}

BENCHMARK(BM_SplitTwoBranchesNoJoin)
    ->ArgNames({"threads", "concurrentSource"})
    ->ArgsProduct({{1, 4, 16}, {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

void BM_SourceToSink(benchmark::State& state) {
  tbb::global_control limit(tbb::global_control::max_allowed_parallelism, static_cast<std::size_t>(state.range(0)));
  TopLevelWorkflow top("bench");
  auto& source = addNewChild<BenchSource<PairL>>(top, "Source", itemsPerRun, makePair);
  auto& sink = addNewChild<BenchSink<PairL>>(top, "Sink");
  ports_details::makeEdge<0, 0>(&source, &sink);
  runAndCount(state, top, [&] { return sink.received.load(); }, 1);
}

BENCHMARK(BM_SourceToSink)->ArgName("threads")->Arg(1)->Arg(4)->Arg(16)->Unit(benchmark::kMillisecond)->UseRealTime();

/// The join fed by concurrent producers straight into its ports, no split or branch nodes in
/// between: every block of numbers is two tasks, one putting all its port-0 items, the other
/// all its port-1 items, so the items of one number mostly arrive from different threads and
/// the tuple is completed by a thread other than the one that filed the first partner.
void BM_JoinConcurrentProducers(benchmark::State& state) {
  tbb::global_control limit(tbb::global_control::max_allowed_parallelism, static_cast<std::size_t>(state.range(0)));
  TopLevelWorkflow top("bench");
  ItemNumberer numbers;
  std::string const tag = numbers.getTagString();
  auto& join = addNewChild<JoinNode<TagMatching, IntL, DoubleL>>(top, numbers);
  auto* left = join.inputPort<0>().receiver;
  auto* right = join.inputPort<1>().receiver;
  addNewChild<ConcurrentSource>(top, "Producer", itemsPerRun, 2, [&tag, left, right](int side, int i) {
    if (side == 0) {
      ItemOf<IntL> item(std::make_tuple(std::make_shared<int>(i)));
      item.setTag(tag, static_cast<std::size_t>(i));
      left->try_put(item);
    } else {
      ItemOf<DoubleL> item(std::make_tuple(std::make_shared<double>(i + 0.5)));
      item.setTag(tag, static_cast<std::size_t>(i));
      right->try_put(item);
    }
  });
  auto& sink = addNewChild<BenchSink<PairL>>(top, "Sink");
  ports_details::makeEdge<0, 0>(&join, &sink);
  runAndCount(state, top, [&] { return sink.received.load(); }, 1);
}

BENCHMARK(BM_JoinConcurrentProducers)->ArgName("threads")->Arg(1)->Arg(4)->Arg(16)->Unit(benchmark::kMillisecond)->UseRealTime();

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
