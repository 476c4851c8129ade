// bench-deps: process-frames
// The summed-profile peak finder on generated summed spectra of 10^5 to 10^6 time-of-flight
// indices (peaks with the width the resolution gives, every 150 indices on average, and a
// background of small counts): indices per second of detectPeaks, which should stay flat over
// the length (linear time), at 1 and 16 threads (each thread its own finder and profile).
#include <process-frames/new_spf.hpp>

#include <benchmark/benchmark.h>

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

}  // namespace

BENCHMARK(BM_DetectPeaks)
    ->Arg(100000)
    ->Arg(300000)
    ->Arg(1000000)
    ->Threads(1)
    ->Threads(16)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
