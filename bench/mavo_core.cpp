// bench-deps: mavo-core
//
// Items per second through a chain of K trivial nodes on the framework core, at 1, 4 and 16
// threads. Every node does what a body-running node does per item besides its body: a new item
// with its own identity and the input's tags, a per-item callback, the timing record and the
// progress report; the body itself adds one to an integer.

#include "bench_flow_nodes.hpp"

#include <mavo/datatypes/workflow_item.hpp>
#include <mavo/nodes/add_new_child.hpp>
#include <mavo/nodes/internal/generic_node_base.hpp>
#include <mavo/nodes/internal/stopwatch.hpp>
#include <mavo/nodes/ports.hpp>
#include <mavo/nodes/top_level_workflow.hpp>

#include <benchmark/benchmark.h>
#include <boost/mpl/vector.hpp>
#include <oneapi/tbb/flow_graph.h>
#include <oneapi/tbb/global_control.h>

#include <memory>
#include <string>
#include <tuple>

namespace {

using namespace qarn::mavo;

using IntList = boost::mpl::vector<int>;
using IntItem = ItemOf<IntList>;

// The ports hold the address of the member node_, so an instance has to stay at one place in
// memory for as long as the graph uses it.
class TrivialNode : public Node, public Inputs<IntList>, public Outputs<IntList>, public GenericNodeBase {
public:
  TrivialNode(ITopLevelWorkflow& topLevel, std::string const& name)
      : Node(topLevel, name),
        GenericNodeBase(topLevel, *this),
        node_(topLevel.get_tbb_flow_graph(), tbb::flow::unlimited, [this](IntItem const& in) { return process(in); }) {
    // One flow-graph node serves as both ends: it receives for the input port and sends for the
    // output port. Edges can be made only after these pointers are set.
    inputPort<0>().receiver = &node_;
    outputPort<0>().sender = &node_;
  }

private:
  IntItem process(IntItem const& in) {
    Stopwatch stopwatch;
    IntItem out;
    out.mergeTags(in);
    auto callback = createCallback(in);
    // The answer is not acted on; DoNotOptimize keeps the query in the measurement.
    benchmark::DoNotOptimize(callback->cancellationRequested());
    // The result goes into a newly allocated integer, leaving the input's shared payload
    // untouched. Item 5 leaves a chain of 8 nodes as 13.
    out.setData(std::make_tuple(std::make_shared<int>(*std::get<0>(in.getData()) + 1)));
    progressComplete(out);
    // The elapsed time is taken after the progress report, so it includes that call but not the
    // recording itself.
    recordNewTime(stopwatch.elapsed());
    return out;
  }

  tbb::flow::function_node<IntItem, IntItem> node_;
};

using bench::BenchSink;
using bench::BenchSource;

constexpr int itemsPerRun = 20000;

void BM_TrivialChain(benchmark::State& state) {
  int const nodes = static_cast<int>(state.range(0));
  int const threads = static_cast<int>(state.range(1));
  // The limit holds while this object lives. Being declared before the workflow, it is destroyed
  // after it.
  tbb::global_control limit(tbb::global_control::max_allowed_parallelism, static_cast<std::size_t>(threads));

  TopLevelWorkflow top("bench");
  auto& source = addNewChild<BenchSource<IntList>>(
      top, "Source", itemsPerRun, [](int i) { return IntItem(std::make_tuple(std::make_shared<int>(i))); });
  // Source and trivial nodes differ in type, so the loop tracks the previous node through their
  // common output base.
  Outputs<IntList>* previous = &source;
  for (int k = 0; k < nodes; ++k) {
    auto& node = addNewChild<TrivialNode>(top, "Node" + std::to_string(k));
    ports_details::makeEdge<0, 0>(previous, static_cast<Inputs<IntList>*>(&node));
    previous = &node;
  }
  auto& sink = addNewChild<BenchSink<IntList>>(top, "Sink");
  ports_details::makeEdge<0, 0>(previous, static_cast<Inputs<IntList>*>(&sink));

  for (auto _ : state) {
    top.setParameters(top.getParameterDefinition());
    top.startExecution();
    // Waiting here ends the run before the next iteration starts and brings an exception from the
    // graph to this thread.
    top.joinAndMaybeRethrow();
  }
  // The sink's count is not reset between iterations, so it is compared with the total: 3
  // iterations must give 60000.
  if (sink.received.load() != static_cast<long>(state.iterations()) * itemsPerRun) state.SkipWithError("items were lost");
  auto const items = static_cast<double>(state.iterations()) * itemsPerRun;
  state.SetItemsProcessed(static_cast<std::int64_t>(items));
  state.counters["node_items_per_second"] = benchmark::Counter(items * nodes, benchmark::Counter::kIsRate);
  // Inverted rate, in wall-clock seconds. 20000 items through 8 nodes in 0.1 s give 0.625
  // microseconds, and with more threads the figure drops as work overlaps.
  state.counters["time_per_item_per_node"] =
      benchmark::Counter(items * nodes, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

BENCHMARK(BM_TrivialChain)
    ->ArgNames({"nodes", "threads"})
    ->ArgsProduct({{1, 8, 32}, {1, 4, 16}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
