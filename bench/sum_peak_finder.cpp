// bench-deps: process-frames
// The summed-profile peak finder on generated summed spectra of 10^5 to 10^6 time-of-flight
// indices (peaks with the width the resolution gives, every 150 indices on average, and a
// background of small counts): indices per second of detectPeaks, which should stay flat over
// the length (linear time), at 1 and 16 threads (each thread its own finder and profile).
// Beside it, summed MS/MS-like profiles (about 200 fragment peaks and 500 noise hits over
// 400,000 indices) through both forms: detectPeaks on the dense profile and detectPeaksInRuns on
// its occupied index runs, projection included, which should cost in proportion to the occupied
// indices rather than to the length.
#include <datastructures/data_frame.hpp>
#include <process-frames/full_profile_projector.hpp>
#include <process-frames/new_spf.hpp>
#include <process-frames/occupied_profile.hpp>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <random>
#include <vector>

namespace {

std::vector<int> makeProfile(std::size_t length, unsigned seed) {
  std::mt19937 rng(seed);
  std::vector<int> profile(length, 0);
  std::poisson_distribution<int> background(0.3);
  for (auto& v : profile) v = background(rng);
  std::uniform_real_distribution<double> gap(50.0, 250.0);
  std::uniform_real_distribution<double> height(20.0, 50000.0);
  for (double c = 1000.0; c < static_cast<double>(length) - 1000.0; c += gap(rng)) {
    double const sigma = std::max(0.6, c / 30000.0 / 2.3548);
    double const h = height(rng);
    for (auto i = static_cast<std::ptrdiff_t>(c - 6 * sigma); i <= static_cast<std::ptrdiff_t>(c + 6 * sigma) + 1; ++i)
      profile[static_cast<std::size_t>(i)] += static_cast<int>(h * std::exp(-0.5 * std::pow((static_cast<double>(i) - c) / sigma, 2)));
  }
  return profile;
}

void BM_DetectPeaks(benchmark::State& state) {
  auto const length = static_cast<std::size_t>(state.range(0));
  auto const profile = makeProfile(length, 7u + static_cast<unsigned>(state.thread_index()));
  qarn::algorithm::NewSPF<> spf(2000.0, 2000.0, 0.25, 15000.0);
  std::size_t peaks = 0;
  for (auto _ : state) {
    peaks = 0;
    spf.detectPeaks(profile, 0, [&](double, float, double) { ++peaks; });
    benchmark::DoNotOptimize(peaks);
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * length));
  state.counters["peaks"] = benchmark::Counter(static_cast<double>(peaks), benchmark::Counter::kAvgThreads);
}

/// One scan of sparse peaks over 400,000 indices: fragment-like peaks of a few indices each and
/// isolated noise hits.
qarn::algorithm::DataFrame<int, int> sparseFrame(unsigned seed) {
  std::mt19937 rng(seed);
  std::vector<int> profile(400000, 0);
  std::uniform_int_distribution<int> where(1000, 398000);
  std::uniform_int_distribution<int> height(50, 5000);
  for (int p = 0; p < 200; ++p) {
    int const c = where(rng);
    int const h = height(rng);
    for (int d = -4; d <= 4; ++d) profile[static_cast<std::size_t>(c + d)] += h / (1 + d * d);
  }
  for (int n = 0; n < 500; ++n) profile[static_cast<std::size_t>(where(rng))] += 1 + static_cast<int>(rng() % 3);
  qarn::algorithm::DataFrame<int, int> frame;
  std::vector<int> x;
  std::vector<int> y;
  for (std::size_t i = 0; i < profile.size(); ++i)
    if (profile[i] != 0) {
      x.push_back(static_cast<int>(i));
      y.push_back(profile[i]);
    }
  auto const [xs, ys] = frame.startWriteScan(x.size());
  std::copy(x.begin(), x.end(), xs);
  std::copy(y.begin(), y.end(), ys);
  frame.endWriteScan(x.size());
  return frame;
}

void BM_SparseDense(benchmark::State& state) {
  auto const frame = sparseFrame(11u + static_cast<unsigned>(state.thread_index()));
  qarn::algorithm::FullProfileProjector<int> projector;
  std::size_t peaks = 0;
  for (auto _ : state) {
    qarn::algorithm::NewSPF<> spf(2000.0, 2000.0, 0.25, 15000.0);
    projector.project(frame);
    peaks = 0;
    spf.detectPeaks(projector.profile(), projector.offset(), [&](double, float, double) { ++peaks; });
    benchmark::DoNotOptimize(peaks);
  }
  state.counters["peaks"] = benchmark::Counter(static_cast<double>(peaks), benchmark::Counter::kAvgThreads);
}

void BM_SparseRuns(benchmark::State& state) {
  auto const frame = sparseFrame(11u + static_cast<unsigned>(state.thread_index()));
  qarn::algorithm::OccupiedProfile<int> profile;
  std::size_t peaks = 0;
  for (auto _ : state) {
    qarn::algorithm::NewSPF<> spf(2000.0, 2000.0, 0.25, 15000.0);
    profile.project(frame);
    peaks = 0;
    spf.detectPeaksInRuns(profile, [&](double, float, double) { ++peaks; });
    benchmark::DoNotOptimize(peaks);
  }
  state.counters["peaks"] = benchmark::Counter(static_cast<double>(peaks), benchmark::Counter::kAvgThreads);
}

}  // namespace

BENCHMARK(BM_SparseDense)->Threads(1)->Threads(16)->UseRealTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SparseRuns)->Threads(1)->Threads(16)->UseRealTime()->Unit(benchmark::kMicrosecond);

BENCHMARK(BM_DetectPeaks)
    ->Arg(100000)
    ->Arg(300000)
    ->Arg(1000000)
    ->Threads(1)
    ->Threads(16)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
