// bench-deps: zvx3d-workflow qarn-testing
// Compounds per second through the MS/MS branch of the 3D workflow "ZvxWorkflow" with trivial
// source and deconvolution bodies, at 1 and 16 threads: what the graph itself costs per
// precursor (the chunk producer with its limiter, the serial and the repeated numbering, the two
// repeaters, the two splits, the four joins, the peak-list description, the deconvolution
// parameters and the assignment of features to the precursor). The branch is the one the
// product wires (addZorvexMsmsBranch), with the stubs in place of MSMSDataSource and
// MsDeconvolution; the MS path before it is left out: one acquisition description and one empty
// MS result enter the branch per run.
//
// The source makes one precursor record with a 40-peak list per chunk; the deconvolution leaves
// its result empty, so the assignment finds no features. A sink releases one limiter slot per
// compound, as the result sinks of the program do; at most ZorvexWorkflow::kSpectraInFlight
// spectra are in flight. Compare with bench-quelf-graph (the 4D MS/MS sub-workflow, same load).

#include "bench_flow_nodes.hpp"
#include "bench_msms_stubs.hpp"

#include <zvx3d/zorvex_msms_branch.hpp>
#include <zvx3d/zorvex_workflow.hpp>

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
using qarn::algorithm::PrecursorInfo;
using qarn::io::mavo::MsInputInfo;
using qarn::zvx::FeatureFinder3d;
using qarn::zvx::Peaklist;
using qarn::zvx::ZvxMsResult;

constexpr int precursorsPerRun = 20000;
constexpr std::size_t peaksPerList = 40;

using Info = boost::mpl::vector<MsInputInfo>;
using MsResult = boost::mpl::vector<ZvxMsResult<FeatureFinder3d>>;

/// One chunk per MS/MS spectrum of the acquisition (its `numberMsmsSpectra`), each with a small
/// peak list.
struct TrivialSource {
  using input_typelist = Info;
  using output_typelist = boost::mpl::vector<PrecursorInfo, Peaklist>;
  static void getParameterDefinition(IParameterSet&) {}
  static void getEventList(std::set<std::string>&) {}
  void setParameters(IParameterSet const&) {}
  void process(MsInputInfo const& info, PrecursorInfo& precursor, Peaklist& peaklist) {
    for (std::size_t i = 0; i < peaksPerList; ++i) {
      peaklist.push_back(Peaklist::row_type(150.0 + 20.0 * static_cast<double>(i), 100.0f, 0.01));
    }
    precursor.number = next;
    precursor.isolationMz = 500.0;
    ++next;
    finished = next >= info.numberMsmsSpectra;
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

using TrivialDeconvolution = bench::TrivialDeconvolution<Peaklist>;

void BM_CompoundsThroughMsmsBranch3d(benchmark::State& state) {
  tbb::global_control limit(tbb::global_control::max_allowed_parallelism, static_cast<std::size_t>(state.range(0)));
  TopLevelWorkflow top("bench");
  auto& info = addNewChild<bench::BenchSource<Info>>(top, "Info", 1, [](int) {
    MsInputInfo acquisition;
    acquisition.polarity = "positive";
    acquisition.numberMsmsSpectra = precursorsPerRun;
    return ItemOf<Info>(std::make_tuple(std::make_shared<MsInputInfo>(acquisition)));
  });
  auto& msResult = addNewChild<bench::BenchSource<MsResult>>(
      top, "MsResult", 1, [](int) { return ItemOf<MsResult>(std::make_tuple(std::make_shared<ZvxMsResult<FeatureFinder3d>>())); });
  auto branch = qarn::zvx::addZorvexMsmsBranch<TrivialSource, TrivialDeconvolution>(
      top, qarn::zvx::ZorvexWorkflow::kSpectraInFlight, info, info, msResult);
  auto& sink = addNewChild<bench::BenchSink<qarn::zvx::ZorvexOutputTypes>>(top, "Sink");
  ports_details::makeEdge<0, 0>(branch.assignment, &sink);
  tbb::flow::make_edge(sink.done(), branch.source->decrement_port());

  ParameterSet definition = top.getParameterDefinition();
  qarn::test_support::setRequiredToDefaults(definition);
  // As the program sets them from the acquisition: one copy per MS/MS spectrum.
  definition.setParameterValue("RepeatInputData.N", precursorsPerRun);
  definition.setParameterValue("RepeatClusters.N", precursorsPerRun);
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

BENCHMARK(BM_CompoundsThroughMsmsBranch3d)->ArgName("threads")->Arg(1)->Arg(16)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
