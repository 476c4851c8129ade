// bench-deps: denoising datastructures
// The LC-MS online denoiser over 600 generated line spectra of about 4,500 peaks each (300
// features at fixed m/z, 60 drifting ones, the rest random noise), as the map reader feeds it:
// the streaming denoiser on one thread, and the batched one in task arenas of 1 and 16 threads.
// Reports spectra and peaks per second; both give the same emissions (see the denoising tests).
#include <datastructures/lcms_map.hpp>
#include <denoising/lcms_online_denoising.hpp>
#include <denoising/lcms_parallel_denoising.hpp>

#include <oneapi/tbb/task_arena.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <iterator>
#include <random>
#include <vector>

namespace {

using qarn::algorithm::NoiseIntensityDistributionProperties;
using qarn::algorithm::Peaklist;
using NoiseRecords = std::vector<NoiseIntensityDistributionProperties>;

// Used both by the generator and by the rate in setRates, so the spectra counted are the spectra
// generated.
constexpr std::size_t kSpectra = 600;

// Built on the first call and shared by both benchmarks; the fixed seed gives the same peaks in
// each run. The data is const because the denoisers consume their input, so callers work on
// copies.
std::vector<Peaklist> const& spectra() {
  static std::vector<Peaklist> const data = [] {
    std::mt19937 random(3);
    std::uniform_real_distribution<double> mzRange(100.0, 1500.0);
    std::uniform_real_distribution<double> jitter(-0.004, 0.004);
    std::uniform_real_distribution<double> decades(0.0, 2.5);
    std::vector<double> features(300);
    for (double& f : features) f = mzRange(random);
    std::vector<double> drifting(60);
    for (double& f : drifting) f = mzRange(random);
    std::vector<Peaklist> out;
    std::vector<double> mz;
    for (std::size_t j = 0; j < kSpectra; ++j) {
      mz.clear();
      for (double f : features) mz.push_back(f + jitter(random));
      // The shift grows with the spectrum index: a peak starting at 500.0 stands at 500.03 in the
      // second spectrum and at 517.97 in the last, so it can leave the 100 to 1500 range.
      for (double f : drifting) mz.push_back(f + 0.03 * static_cast<double>(j));
      for (int k = 0; k < 4140; ++k) mz.push_back(mzRange(random));
      // The three groups were appended one after another; sorting merges them into ascending m/z,
      // and the row number r below is then the rank in m/z.
      std::sort(mz.begin(), mz.end());
      Peaklist p;
      p.reserve(mz.size());
      for (std::size_t r = 0; r < mz.size(); ++r) {
        // Log-uniform from 10 up to about 3162 (10 times 10 to the 2.5), drawn without regard to
        // whether the peak is a feature or noise.
        auto const intensity = static_cast<float>(10.0 * std::pow(10.0, decades(random)));
        p.push_back(Peaklist::row_type(mz[r], static_cast<double>(r), intensity));
      }
      out.push_back(std::move(p));
    }
    return out;
  }();
  return data;
}

// Call after the timing loop, when iterations() holds the final count. kIsRate divides by the
// elapsed time, so the totals are multiplied by the iterations first.
void setRates(benchmark::State& state) {
  double peaks = 0;
  for (auto const& s : spectra()) peaks += static_cast<double>(s.size());
  state.counters["spectra_per_s"] =
      benchmark::Counter(static_cast<double>(kSpectra) * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
  state.counters["peaks_per_s"] =
      benchmark::Counter(peaks * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

/// Times `denoise(spectra, peaklists, retentionTimes, noise)` over fresh copies of the run.
template <class Denoise>
void timeDenoising(benchmark::State& state, Denoise denoise) {
  // Fetched before the loop so that generating the data is not timed.
  auto const& input = spectra();
  for (auto _ : state) {
    state.PauseTiming();
    // The denoisers move the peaklists out, so each iteration needs a fresh copy, made while the
    // clock stands still. Freeing the copies and the outputs at the end of the body is timed.
    std::vector<Peaklist> copies(input);
    state.ResumeTiming();
    std::vector<Peaklist> out;
    std::vector<float> rts;
    NoiseRecords noise;
    denoise(copies, out, rts, noise);
    benchmark::DoNotOptimize(out.data());
  }
  setRates(state);
}

void Streaming(benchmark::State& state) {
  timeDenoising(state, [](std::vector<Peaklist>& copies, std::vector<Peaklist>& out, std::vector<float>& rts,
                          NoiseRecords& noise) {
    // The settings 2, 8.0, 2.0 and 0.02 must match those in Batched, or the two timings no longer
    // compare the same work.
    qarn::algorithm::LCMSOnlineDenoising<Peaklist, float, std::back_insert_iterator<std::vector<Peaklist>>,
                                         std::back_insert_iterator<std::vector<float>>,
                                         std::back_insert_iterator<NoiseRecords>>
        d(qarn::logging::Logger::getLogger("bench"), 2, 8.0, 2.0, 0.02, std::back_inserter(out),
          std::back_inserter(rts), std::back_inserter(noise));
    d.initialize();
    for (std::size_t j = 0; j < copies.size(); ++j) d.submit(std::move(copies[j]), static_cast<float>(j));
    d.finalProcessing();
  });
}

void Batched(benchmark::State& state) {
  // Created once outside the timed loop, so setting up the arena is not part of the measurement.
  tbb::task_arena arena(static_cast<int>(state.range(0)));
  timeDenoising(state, [&arena](std::vector<Peaklist>& copies, std::vector<Peaklist>& out, std::vector<float>& rts,
                                NoiseRecords& noise) {
    // Parallel work started inside execute stays in this arena, which caps it at the benchmark
    // argument, the calling thread included.
    arena.execute([&] {
      qarn::algorithm::LcmsParallelDenoising d(2, 8.0, 2.0, 0.02, out, rts, noise);
      d.initialize();
      for (std::size_t j = 0; j < copies.size(); ++j) d.submit(std::move(copies[j]), static_cast<float>(j));
      d.finalProcessing();
    });
  });
}

// Wall time is needed for comparison with Batched, whose worker threads would not show up in the
// CPU time of the calling thread.
BENCHMARK(Streaming)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(Batched)->Arg(1)->Arg(16)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
