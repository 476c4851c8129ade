// bench-deps: lcms-clustering clustering-testdata
// The ion-mobility clustering node body over a generated frame table (isotope envelopes with
// elution and mobility profiles, planted hard cases and noise): peaks per second of a whole run
// with segmentation and splitting off and on, at 1 and 16 threads (with the CPU-seconds of all
// threads during the run and the busy cores they make), and the memory a run holds
// beyond its input (peak, and the output left at the end), for an input shared with others
// and for one the body may consume.
#include <clustering-testdata/synthetic_run.hpp>
#include <lcms-clustering/tims_clustering_impl.hpp>

#include <parameters/parameter_set.hpp>

#include <benchmark/benchmark.h>

#include "bench_allocation_counter.hpp"
#include <tbb/task_arena.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <malloc.h>
#include <memory>
#include <new>

namespace {

using namespace qarn::algorithm::timsclustering;
using qarn::testdata::FrameTable;
using qarn::testdata::RunSpec;
using qarn::testdata::SyntheticRun;
using Body = TimsClustering<FrameTable>;

constexpr std::size_t kFrames = 200;

SyntheticRun const& theRun() {
  static SyntheticRun const run = [] {
    RunSpec spec;
    spec.frames = kFrames;
    spec.scans = 600;
    spec.mzLow = 200.0;
    spec.mzHigh = 1700.0;
    spec.plainFeatures = 12 * kFrames;
    spec.mobilityTwinPairs = 2 * kFrames;
    spec.interleavedPairs = 2 * kFrames;
    spec.weakFeatures = 5 * kFrames;
    spec.denseCrowds = kFrames / 10;
    spec.denseCrowdSize = 30;
    spec.rtSigmaMin = 2.0;
    spec.rtSigmaMax = 6.0;
    spec.noisePerScan = 8.0;
    spec.keepOrigins = false;
    spec.seed = 37;
    return qarn::testdata::makeSyntheticRun(spec);
  }();
  return run;
}

std::size_t inputBytes(FrameTable const& table) {
  std::size_t bytes = table.size() * (sizeof(std::uint64_t) + sizeof(float));
  for (auto const& frame : table.getColumn<qarn::algorithm::tags::Frame>()) {
    bytes += frame.size() * sizeof(float);
    for (auto const& list : frame.getColumn<qarn::algorithm::tags::Peaklist>()) bytes += list.size() * 12;
  }
  return bytes;
}

/// A configured body; `steps` switches segmentation and splitting on.
std::unique_ptr<Body> makeBody(bool steps) {
  qarn::mavo::ParameterSet params("");
  Body::getParameterDefinition(params);
  params.setParameterValue("minClusterSize", 20);
  params.setParameterValue("dbscanSegmentation", steps);
  params.setParameterValue("doSplitting", steps);
  auto body = std::make_unique<Body>();
  body->setParameters(params);
  return body;
}

/// The CPU time of all threads of the process so far, in seconds.
double processCpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + 1e-9 * static_cast<double>(t.tv_nsec);
}

void BM_NodeRun(benchmark::State& state) {
  bool const steps = state.range(0) != 0;
  int const threads = static_cast<int>(state.range(1));
  SyntheticRun const& run = theRun();
  auto body = makeBody(steps);
  tbb::task_arena arena(threads);
  std::size_t clusters = 0;
  double cpu = 0;
  double wall = 0;
  for (auto _ : state) {
    TimsClusteringResultType out;
    double const cpu0 = processCpuSeconds();
    auto const wall0 = std::chrono::steady_clock::now();
    arena.execute([&] { body->processMain(run.table, nullptr, out); });
    wall += std::chrono::duration<double>(std::chrono::steady_clock::now() - wall0).count();
    cpu += processCpuSeconds() - cpu0;
    clusters = out.size();
  }
  state.SetLabel(steps ? "segmentation+splitting" : "plain");
  state.counters["peaks"] = static_cast<double>(run.peakCount);
  state.counters["clusters"] = static_cast<double>(clusters);
  state.counters["cpu_s"] = benchmark::Counter(cpu, benchmark::Counter::kAvgIterations);
  state.counters["busy_cores"] = wall > 0 ? cpu / wall : 0.0;
  state.counters["peaks/s"] =
      benchmark::Counter(static_cast<double>(run.peakCount), benchmark::Counter::kIsIterationInvariantRate);
}

/// Memory above what was held before the run (the input): the peak, and what is left at the end
/// (the output). With `consume` the body gets its own copy of the input, made before counting,
/// and releases its frames as it clusters them (counted as negative).
void BM_NodeMemory(benchmark::State& state) {
  bool const steps = state.range(0) != 0;
  int const threads = static_cast<int>(state.range(1));
  bool const consume = state.range(2) != 0;
  SyntheticRun const& run = theRun();
  auto body = makeBody(steps);
  tbb::task_arena arena(threads);
  double peakMiB = 0;
  double endMiB = 0;
  std::size_t clusters = 0;
  for (auto _ : state) {
    FrameTable copy;
    if (consume) copy = run.table;
    TimsClusteringResultType out;
    liveBytes = 0;
    peakBytes = 0;
    counting = true;
    arena.execute([&] {
      if (consume) body->processMain(copy, &copy, out);
      else body->processMain(run.table, nullptr, out);
    });
    counting = false;
    endMiB = static_cast<double>(liveBytes.load()) / 1048576.0;
    peakMiB = static_cast<double>(peakBytes.load()) / 1048576.0;
    clusters = out.size();
  }
  state.SetLabel(std::string(steps ? "segmentation+splitting" : "plain") + (consume ? ", consumed input" : ""));
  state.counters["peaks"] = static_cast<double>(run.peakCount);
  state.counters["clusters"] = static_cast<double>(clusters);
  state.counters["inputMiB"] = static_cast<double>(inputBytes(run.table)) / 1048576.0;
  state.counters["peakMiB"] = peakMiB;
  state.counters["endMiB"] = endMiB;
}

}  // namespace

BENCHMARK(BM_NodeRun)
    ->ArgsProduct({{0, 1}, {1, 16}})
    ->ArgNames({"steps", "threads"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_NodeMemory)
    ->ArgsProduct({{0, 1}, {16}, {0, 1}})
    ->ArgNames({"steps", "threads", "consume"})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
