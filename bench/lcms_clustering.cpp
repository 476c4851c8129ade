// bench-deps: lcms-clustering clustering-testdata
// The QMR-style frame-by-frame clusterer over generated frame tables (isotope envelopes with
// elution and mobility profiles, planted hard cases and noise): peaks per second of the serial
// insertion and of the concurrent insertion at 1 and 16 threads (whose clusters must equal the
// serial run's), and the memory the clusterer holds beyond its input for N and 4N frames of
// equal density.
#include <clustering-testdata/synthetic_run.hpp>
#include <lcms-clustering/detail/qmr_style_tims_clustering.hpp>

#include <benchmark/benchmark.h>

#include "bench_allocation_counter.hpp"
#include <tbb/task_arena.h>

#include <atomic>
#include <cstdlib>
#include <map>
#include <malloc.h>
#include <memory>
#include <new>
#include <vector>

namespace {

using namespace qarn::algorithm::timsclustering;
using qarn::testdata::RunSpec;
using qarn::testdata::SyntheticRun;

constexpr std::size_t kFramesN = 100;

/// Equal density at any length: features per frame, noise per scan and scan count fixed.
RunSpec specFor(std::size_t frames) {
  RunSpec spec;
  spec.frames = frames;
  spec.scans = 600;
  spec.mzLow = 200.0;
  spec.mzHigh = 1700.0;
  spec.plainFeatures = 12 * frames;
  spec.mobilityTwinPairs = 2 * frames;
  spec.interleavedPairs = 2 * frames;
  spec.weakFeatures = 5 * frames;
  spec.denseCrowds = frames / 10;
  spec.denseCrowdSize = 30;
  spec.rtSigmaMin = 2.0;
  spec.rtSigmaMax = 6.0;
  spec.noisePerScan = 8.0;
  spec.keepOrigins = false;
  spec.seed = 36;
  return spec;
}

SyntheticRun const& runOf(std::size_t frames) {
  static std::map<std::size_t, std::unique_ptr<SyntheticRun>> runs;
  auto& run = runs[frames];
  if (!run) run = std::make_unique<SyntheticRun>(qarn::testdata::makeSyntheticRun(specFor(frames)));
  return *run;
}

ClusteringParameters benchParameters() {
  ClusteringParameters p;
  p.minClusterSize = 20;
  p.mzDistance = 0.006;
  return p;
}

std::vector<TimsCluster> cluster(SyntheticRun const& run, bool concurrent) {
  QmrStyleImsClustering clusterer;
  clusterer.setConcurrentFrames(concurrent);
  clusterer.clear();
  clusterer.setParameter(benchParameters());
  clusterer.insert(run.table, nullptr);
  clusterer.finish();
  return clusterer.popClosedClusters();
}

bool sameClusters(std::vector<TimsCluster> const& a, std::vector<TimsCluster> const& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (a[i].peaks != b[i].peaks || a[i].mzStat != b[i].mzStat || a[i].sumI != b[i].sumI) return false;
  return true;
}

std::vector<TimsCluster> const& serialResult(std::size_t frames) {
  static std::map<std::size_t, std::vector<TimsCluster>> results;
  auto it = results.find(frames);
  if (it == results.end()) it = results.emplace(frames, cluster(runOf(frames), false)).first;
  return it->second;
}

void BM_SerialInsertion(benchmark::State& state) {
  SyntheticRun const& run = runOf(kFramesN);
  std::size_t clusters = 0;
  for (auto _ : state) clusters = cluster(run, false).size();
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(run.peakCount));
  state.counters["peaks"] = static_cast<double>(run.peakCount);
  state.counters["clusters"] = static_cast<double>(clusters);
  state.counters["peaks/s"] =
      benchmark::Counter(static_cast<double>(run.peakCount), benchmark::Counter::kIsIterationInvariantRate);
}

void BM_ConcurrentInsertion(benchmark::State& state) {
  int const threads = static_cast<int>(state.range(0));
  SyntheticRun const& run = runOf(kFramesN);
  std::vector<TimsCluster> const& expected = serialResult(kFramesN);
  tbb::task_arena arena(threads);
  std::vector<TimsCluster> result;
  for (auto _ : state) arena.execute([&] { result = cluster(run, true); });
  if (!sameClusters(result, expected)) state.SkipWithError("clusters differ from the serial run");
  state.counters["peaks"] = static_cast<double>(run.peakCount);
  state.counters["clusters"] = static_cast<double>(result.size());
  state.counters["peaks/s"] =
      benchmark::Counter(static_cast<double>(run.peakCount), benchmark::Counter::kIsIterationInvariantRate);
}

/// Memory held while clustering, above what was held before (the input): peak, at the end (the
/// clusters handed out), and their difference (what the clusterer held besides its output).
void BM_Memory(benchmark::State& state) {
  std::size_t const frames = static_cast<std::size_t>(state.range(0));
  int const threads = static_cast<int>(state.range(1));
  SyntheticRun const& run = runOf(frames);
  tbb::task_arena arena(threads);
  double peakMiB = 0;
  double outputMiB = 0;
  std::size_t clusters = 0;
  for (auto _ : state) {
    liveBytes = 0;
    peakBytes = 0;
    counting = true;
    {
      std::vector<TimsCluster> result;
      arena.execute([&] { result = cluster(run, threads > 1); });
      outputMiB = static_cast<double>(liveBytes.load()) / 1048576.0;
      clusters = result.size();
    }
    counting = false;
    peakMiB = static_cast<double>(peakBytes.load()) / 1048576.0;
  }
  state.counters["frames"] = static_cast<double>(frames);
  state.counters["peaks"] = static_cast<double>(run.peakCount);
  state.counters["clusters"] = static_cast<double>(clusters);
  state.counters["peakMiB"] = peakMiB;
  state.counters["outputMiB"] = outputMiB;
  state.counters["beyondOutputMiB"] = peakMiB - outputMiB;
}

}  // namespace

BENCHMARK(BM_SerialInsertion)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ConcurrentInsertion)->Arg(1)->Arg(16)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Memory)
    ->Args({kFramesN, 1})
    ->Args({4 * kFramesN, 1})
    ->Args({kFramesN, 16})
    ->Args({4 * kFramesN, 16})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
