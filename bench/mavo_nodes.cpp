// bench-deps: mavo-core
// Items per second through source -> numbering -> algorithm -> sink with 10^6 empty payloads,
// with serial and with concurrent algorithm and sink nodes, and with the workflow's logger at
// INFO (no per-item text) or at TRACE (every node writes its begin/end lines into a sink that
// discards them). Memory: the process's peak resident set size after the run ("peakRSS_MiB")
// and the bodies the pools made ("bodies").
#include <mavo/nodes/add_new_child.hpp>
#include <mavo/nodes/algorithm_node.hpp>
#include <mavo/nodes/numbering_node.hpp>
#include <mavo/nodes/sink_node.hpp>
#include <mavo/nodes/source_node.hpp>
#include <mavo/nodes/top_level_workflow.hpp>

#include <parameters/parameter_set.hpp>

#include <qarn/logging/logger.hpp>
#include <qarn/logging/sink.hpp>

#include <benchmark/benchmark.h>
#include <boost/make_shared.hpp>
#include <boost/mpl/vector.hpp>
#include <sys/resource.h>

#include <atomic>
#include <set>
#include <string>

namespace {

using namespace qarn::mavo;

// Two distinct empty types make the typelists of the chain differ before and after the algorithm,
// while the payload itself carries no data.
struct Empty {};
struct Done {};

struct EmptySource {
  using output_typelist = boost::mpl::vector<Empty>;
  // The default of 0 makes the source end at once, so the benchmark has to set the count before it
  // starts a run.
  static void getParameterDefinition(IParameterSet& set) { set.addParameter("count", "items to produce", 0, false); }
  static void getEventList(std::set<std::string>&) {}
  void setParameters(IParameterSet const& set) { count = set.getParameterValue<int>("count"); }
  // The comparison uses the value before the increment: with count 3, the calls return true for 0,
  // 1 and 2 and false on the fourth. Nothing in this struct sets next back, so a body delivers its
  // count once.
  bool produce(Empty&, IMetaData&) { return next++ < count; }
  IAlgorithmCallback* callback = nullptr;
  int count = 0;
  int next = 0;
};

struct PassOn {
  using input_typelist = boost::mpl::vector<Empty>;
  using output_typelist = boost::mpl::vector<Done>;
  static void getParameterDefinition(IParameterSet&) {}
  static void getEventList(std::set<std::string>&) {}
  void setParameters(IParameterSet const&) {}
  // Const and without state, so concurrent calls cannot interfere with one another and the time
  // measured is that of the framework.
  void process(Empty const&, Done&) const {}
};

struct CountingSink {
  using input_typelist = boost::mpl::vector<Done>;
  static void getParameterDefinition(IParameterSet&) {}
  static void getEventList(std::set<std::string>&) {}
  void setParameters(IParameterSet const&) {}
  // Bodies of a concurrent sink may call this at the same time, hence the atomic increment. The
  // order of the increments does not matter to the total.
  void consume(Done const&, IMetaData const&) { consumed.fetch_add(1, std::memory_order_relaxed); }
  // Static because a concurrent sink can have several bodies, and the check needs one total over
  // all of them. It outlives a chain, so the benchmark clears it before each run.
  static inline std::atomic<long> consumed{0};
};

class DiscardingSink : public qarn::logging::impl::ISink {
public:
  // Counting the events shows that the trace lines really arrived, without adding the cost of
  // output to the measurement.
  void write(qarn::logging::impl::Event const&) override { lines.fetch_add(1, std::memory_order_relaxed); }
  std::atomic<long> lines{0};
};

template <bool serial>
struct Chain {
  // Default member initialisers run before this body, so the sink, the workflow and its four nodes
  // already exist when the logger is replaced and the edges are made.
  explicit Chain(bool trace) {
    auto impl = boost::make_shared<qarn::logging::Logger::Impl>();
    impl->name = "bench.nodes";
    impl->level = trace ? qarn::logging::Level::TRACE : qarn::logging::Level::INFO;
    // The sink entry accepts TRACE in both modes, which leaves the choice of what gets through to
    // the level of the logger.
    impl->sinks.push_back(qarn::logging::impl::SinkInfo{sink, qarn::logging::Level::TRACE});
    top.getLogger() = qarn::logging::Logger(qarn::logging::Logger::Init{impl});
    ports_details::makeEdge<0, 0>(&source, &numbering);
    ports_details::makeEdge<0, 0>(&numbering, &algorithm);
    ports_details::makeEdge<0, 0>(&algorithm, &consumer);
  }

  boost::shared_ptr<DiscardingSink> sink = boost::make_shared<DiscardingSink>();
  // Members are initialised in declaration order. The node references below are bound to children
  // added to this workflow, so it has to stay declared ahead of them.
  TopLevelWorkflow top{"Bench"};
  SourceNode<EmptySource>& source = addNewChild<SourceNode<EmptySource>>(top, "Source");
  NumberingNode<boost::mpl::vector<Empty>>& numbering = addNewChild<NumberingNode<boost::mpl::vector<Empty>>>(top, "Numbering");
  // The template flag reaches the algorithm and the sink alone; source and numbering are the same
  // in both variants.
  AlgorithmNode<PassOn, detail::NoCacheMaker, serial>& algorithm =
      addNewChild<AlgorithmNode<PassOn, detail::NoCacheMaker, serial>>(top, "Algorithm");
  SinkNode<CountingSink, serial>& consumer = addNewChild<SinkNode<CountingSink, serial>>(top, "Sink");
};

// Linux reports ru_maxrss in KiB, so 524288 becomes 512 MiB. The value is a high-water mark of the
// process and never falls, so a later benchmark also shows the peak of an earlier one.
double peakRssMiB() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

template <bool serial>
void BM_SourceNumberingAlgorithmSink(benchmark::State& state) {
  int const items = static_cast<int>(state.range(0));
  bool const trace = state.range(1) != 0;
  Chain<serial> chain(trace);
  ParameterSet parameters = chain.top.getParameterDefinition();
  // The parameter set is looked up by node name, so the string must match the name given to the
  // source in Chain.
  parameters.findParameterSet("Source")->setParameterValue("count", items);
  chain.top.setParameters(parameters);
  for (auto _ : state) {
    CountingSink::consumed = 0;
    chain.top.startExecution();
    chain.top.joinAndMaybeRethrow();
    // Checked inside the loop because the total is cleared for each run. The join above has to
    // come first, or items still under way would be missing from it.
    if (CountingSink::consumed.load() != items) state.SkipWithError("items were lost");
  }
  state.SetItemsProcessed(state.iterations() * items);
  state.counters["peakRSS_MiB"] = peakRssMiB();
  // A compile-time branch: getNumBodies is not instantiated for the serial variant, which reports
  // a fixed 1. The concurrent variant adds the bodies of the algorithm and the sink.
  if constexpr (serial) {
    state.counters["bodies"] = 1;
  } else {
    state.counters["bodies"] = static_cast<double>(chain.algorithm.getNumBodies() + chain.consumer.getNumBodies());
  }
  state.counters["logLines"] = static_cast<double>(chain.sink->lines.load());
}

}  // namespace

// A single iteration fixes the work at one pass of a million items, so memory and line counts
// belong to a known number of items.
BENCHMARK_TEMPLATE(BM_SourceNumberingAlgorithmSink, true)
    ->ArgNames({"items", "trace"})
    ->Args({1000000, 0})
    ->Args({1000000, 1})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_TEMPLATE(BM_SourceNumberingAlgorithmSink, false)
    ->ArgNames({"items", "trace"})
    ->Args({1000000, 0})
    ->Args({1000000, 1})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
