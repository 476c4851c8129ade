// bench-deps: pelta-workflow qarn-testing
// Compounds per second through the QUELF MS/MS sub-workflow "Msms" with trivial source and
// deconvolution bodies, at 1 and 16 threads: what the graph itself (two splits, four joins, the
// repeater, the limiter, the peak-list description and the deconvolution parameters) costs per
// precursor. The source makes one precursor record with a 40-peak list per chunk; the
// deconvolution leaves its result empty. A sink releases one limiter slot per compound, as the
// result sinks of the program do; with limit 10 at most ten precursors are in flight.
//
// Compare the time per compound with bench-ms_deconvolution (one real deconvolution of a peak
// list of a few hundred peaks): the framework's share must stay well below it (< 100 us).

#include "bench_flow_nodes.hpp"
#include "bench_msms_stubs.hpp"

#include <pelta/tims_msms_workflow_impl.hpp>

#include <mavo/nodes/add_new_child.hpp>
#include <mavo/nodes/ports.hpp>
#include <mavo/nodes/top_level_workflow.hpp>
#include <parameters/parameter.hpp>
#include <parameters/parameter_set.hpp>
#include <qarn/test_support/required_defaults.hpp>

#include <benchmark/benchmark.h>
#include <oneapi/tbb/global_control.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <tuple>

namespace {

using namespace qarn::mavo;
using qarn::algorithm::MsDeconvolutionCompoundList;
using qarn::algorithm::MsDeconvolutionParameters;
using qarn::io::mavo::MsInputInfo;
using qarn::io::mavo::QuelfReaderConfig;
using qarn::zvx::pelta::MsmsInputTypes;
using qarn::zvx::pelta::MsmsOutputTypes;
using qarn::zvx::pelta::SplitQuelfData;

constexpr int precursorsPerRun = 20000;
constexpr std::size_t peaksPerList = 40;

/// One chunk per precursor of the analysis (its `numberPrecursors`), each with a small peak list.
struct TrivialSource {
  using input_typelist = MsmsInputTypes;
  using output_typelist = boost::mpl::vector<SplitQuelfData::QuelfData>;
  static void getParameterDefinition(IParameterSet& p) {
    // The keys the workflow and its parent address.
    p.addParameter("useAreaAsIntensity", "unused", false, false);
    p.addParameter("rtMinInSeconds", "unused", 0.0, false);
    p.addParameter("rtMaxInSeconds", "unused", 1e11, false);
  }
  static void getEventList(std::set<std::string>& events) { events.insert({"FileCannotOpen", "NoPrecursors", "ReaderException", "DataCorrupt"}); }
  void setParameters(IParameterSet const&) {}
  void process(MsInputInfo const& info, QuelfReaderConfig const&, SplitQuelfData::QuelfData& out) {
    for (std::size_t i = 0; i < peaksPerList; ++i) {
      out.peaklist.push_back(SplitQuelfData::PeakList::row_type(150.0 + 20.0 * static_cast<double>(i), 100.0f, 0.01));
    }
    out.precursor.number = next;
    out.precursor.isolationMz = 500.0;
    ++next;
    finished = next >= info.numberPrecursors;
  }
  bool isFinished() const { return finished; }
  bool deliveredChunk() const { return true; }
  void reset() {
    next = 0;
    finished = false;
  }
  IAlgorithmCallback* callback = nullptr;
  std::uint64_t next = 0;
  bool finished = false;
};

using TrivialDeconvolution = bench::TrivialDeconvolution<SplitQuelfData::PeakList>;

using TrivialMsms = qarn::zvx::pelta::BasicTimsMsmsWorkflow<TrivialSource, TrivialDeconvolution>;

void BM_CompoundsThroughMsms(benchmark::State& state) {
  tbb::global_control limit(tbb::global_control::max_allowed_parallelism, static_cast<std::size_t>(state.range(0)));
  TopLevelWorkflow top("bench");
  auto& source = addNewChild<bench::BenchSource<MsmsInputTypes>>(top, "Source", 1, [](int) {
    MsInputInfo info;
    info.polarity = "positive";
    info.numberPrecursors = precursorsPerRun;
    return ItemOf<MsmsInputTypes>(std::make_tuple(std::make_shared<MsInputInfo>(info), std::make_shared<QuelfReaderConfig>()));
  });
  auto& msms = addNewChild<TrivialMsms>(top, "Msms");
  auto& sink = addNewChild<bench::BenchSink<MsmsOutputTypes>>(top, "Sink");
  ports_details::makeEdge<0, 0>(&source, &msms);
  ports_details::makeEdge<0, 0>(&msms, &sink);
  tbb::flow::make_edge(sink.done(), msms.getMsmsLimiterNode().decrement_port());

  ParameterSet definition = top.getParameterDefinition();
  qarn::test_support::setRequiredToDefaults(definition);
  for (auto _ : state) {
    top.setParameters(definition);
    top.startExecution();
    top.joinAndMaybeRethrow();
  }
  if (sink.received.load() != static_cast<long>(state.iterations()) * precursorsPerRun) state.SkipWithError("compounds were lost");
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * precursorsPerRun);
  // Seconds per compound (shown with an SI prefix, "u" for microseconds).
  state.counters["s/compound"] = benchmark::Counter(static_cast<double>(state.iterations()) * precursorsPerRun,
                                                    benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

BENCHMARK(BM_CompoundsThroughMsms)->ArgName("threads")->Arg(1)->Arg(16)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
