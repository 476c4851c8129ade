// bench-deps: lcms-clustering clustering-testdata
// The iterative 3D ion-mobility clustering over a generated frame table of about a million peaks
// (isotope envelopes with elution and mobility profiles, planted hard cases and noise), in a task
// arena of 16 threads, with the tuning value `parallel` off and on: time per run, peaks per
// second, and the speed-up of the parallel run over the serial one, whose result it must equal
// bit for bit (result hash and table).
#include <clustering-testdata/synthetic_run.hpp>
#include <lcms-clustering/detail/tims_clustering_3d/clustering_algorithm_3d.hpp>
#include <lcms-clustering/tims_clustering_result.hpp>

#include <benchmark/benchmark.h>

#include <tbb/task_arena.h>

#include <chrono>
#include <memory>

namespace {

using namespace qarn::algorithm::timsclustering;
using qarn::testdata::RunSpec;
using qarn::testdata::SyntheticRun;

constexpr int kThreads = 16;

/// About a million peaks over 100 one-second frames.
SyntheticRun const& benchRun() {
  static std::unique_ptr<SyntheticRun> run;
  if (!run) {
    RunSpec spec;
    spec.frames = 100;
    spec.scans = 400;
    spec.secondsPerFrame = 1.0f;
    spec.mzLow = 200.0;
    spec.mzHigh = 1700.0;
    spec.plainFeatures = 300;
    spec.mobilityTwinPairs = 30;
    spec.interleavedPairs = 30;
    spec.weakFeatures = 60;
    spec.denseCrowds = 2;
    spec.denseCrowdSize = 30;
    spec.rtSigmaMin = 2.0;
    spec.rtSigmaMax = 6.0;
    spec.noisePerScan = 6.0;
    spec.keepOrigins = false;
    spec.seed = 36;
    run = std::make_unique<SyntheticRun>(qarn::testdata::makeSyntheticRun(spec));
  }
  return *run;
}

TimsClusteringResultType cluster(SyntheticRun const& run, bool parallel, tbb::task_arena& arena) {
  static qarn::logging::Logger logger = qarn::logging::Logger::getLogger("qarn.bench.clustering3d");
  Clustering3DParam p;
  p.parallel = parallel;
  TimsClusteringResultType out;
  arena.execute([&] {
    clusteringAlgorithm3D(run.table, static_cast<qarn::testdata::FrameTable*>(nullptr), out, nullptr, logger, p, 20);
  });
  return out;
}

struct Reference {
  TimsClusteringResultType result;
  /// Mean seconds per serial run: of the serial benchmark when it ran, else of one warm-up run.
  double seconds = 0;
};

/// The serial run, once: the result every run must equal and the time of the speed-up.
Reference& serialReference() {
  static std::unique_ptr<Reference> ref;
  if (!ref) {
    ref = std::make_unique<Reference>();
    tbb::task_arena arena(kThreads);
    auto const start = std::chrono::steady_clock::now();
    ref->result = cluster(benchRun(), false, arena);
    ref->seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  }
  return *ref;
}

void BM_Clustering3D(benchmark::State& state) {
  bool const parallel = state.range(0) != 0;
  SyntheticRun const& run = benchRun();
  Reference& ref = serialReference();
  tbb::task_arena arena(kThreads);
  TimsClusteringResultType result;
  double total = 0;
  for (auto _ : state) {
    auto const start = std::chrono::steady_clock::now();
    result = cluster(run, parallel, arena);
    total += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  }
  double const seconds = total / static_cast<double>(state.iterations());
  if (!parallel) ref.seconds = seconds;
  if (!(result == ref.result) || resultHash(result) != resultHash(ref.result))
    state.SkipWithError("result differs from the serial run");
  state.counters["threads"] = kThreads;
  state.counters["peaks"] = static_cast<double>(run.peakCount);
  state.counters["clusters"] = static_cast<double>(result.size());
  state.counters["peaks/s"] =
      benchmark::Counter(static_cast<double>(run.peakCount), benchmark::Counter::kIsIterationInvariantRate);
  state.counters["speedup"] = ref.seconds / seconds;
}

}  // namespace

BENCHMARK(BM_Clustering3D)->ArgName("parallel")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();
