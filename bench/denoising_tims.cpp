// bench-deps: denoising datastructures
// The ion-mobility online denoiser over 200 generated raw frames of about 100000 events each
// (half of them isolated noise hits, half feature events spread over neighbouring TOF indices,
// scans and frames), with the "original" (k = 2) and "sensitive" (k = 10) presets: frames per
// second, events per second, the peak memory the denoiser holds beyond its input (the emitted
// frames are taken out after every submit, as the frame reader does), and the share of noise
// events removed and of feature events kept.
#include <datastructures/data_frame.hpp>
#include <denoising/tims_online_denoising.hpp>

#include <benchmark/benchmark.h>

#include "bench_allocation_counter.hpp"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <malloc.h>
#include <new>
#include <random>
#include <tuple>
#include <vector>

namespace {

using Frame = qarn::algorithm::DataFrame<int, int>;
// Travels with each frame through the denoiser; here it is filled with the frame number and
// dropped again in drain.
struct Meta {
  std::size_t index = 0;
};

constexpr std::size_t frameCount = 200;
constexpr std::size_t scanCount = 400;
constexpr int indexRange = 400000;

/// Noise events carry odd intensities, feature events even ones (the truth of each event).
std::vector<Frame> const& frames() {
  static std::vector<Frame> const data = [] {
    std::mt19937_64 rng(20261218);
    struct Feature {
      int x;
      int scan;
      int frame;
    };
    // The margins let a feature spread without bounds checks: a centre scan lies in 8 to 391, so
    // scans 6 to either side stay in 2 to 397, inside the 400 scans.
    std::uniform_int_distribution<int> xDist(1000, indexRange - 1000);
    std::uniform_int_distribution<int> scanDist(8, static_cast<int>(scanCount) - 9);
    // Centres reach 5 frames beyond both ends, so the first and last frames get as many features
    // as the middle ones. About 23300 * 11 / 210 = 1220 features touch a frame, and 39 events from
    // each give some 47600.
    std::uniform_int_distribution<int> frameDist(-5, static_cast<int>(frameCount) + 4);
    std::vector<Feature> features(23300);
    for (auto& f : features) f = {xDist(rng), scanDist(rng), frameDist(rng)};
    std::sort(features.begin(), features.end(), [](Feature const& a, Feature const& b) { return a.frame < b.frame; });

    std::vector<Frame> out(frameCount);
    std::vector<std::tuple<std::size_t, int, int>> events;  // scan, index, intensity
    std::uniform_int_distribution<int> noiseX(0, indexRange);
    std::uniform_int_distribution<int> noiseScan(0, static_cast<int>(scanCount) - 1);
    std::uniform_int_distribution<int> intensity(1, 200);
    for (std::size_t f = 0; f < frameCount; ++f) {
      events.clear();
      for (auto const& feature : features) {
        // A feature lives in 11 consecutive frames, its centre and 5 on either side.
        if (std::abs(feature.frame - static_cast<int>(f)) > 5) continue;
        for (int s = feature.scan - 6; s <= feature.scan + 6; ++s)
          for (int d = -1; d <= 1; ++d) events.emplace_back(static_cast<std::size_t>(s), feature.x + d, 2 * intensity(rng));
      }
      for (int i = 0; i < 50000; ++i)
        events.emplace_back(static_cast<std::size_t>(noiseScan(rng)), noiseX(rng), 2 * intensity(rng) + 1);
      // Orders by scan, then index, as the scan-wise writing below needs. Intensity is left out,
      // so the order of two events at the same place is unspecified.
      std::sort(events.begin(), events.end(), [](auto const& a, auto const& b) {
        return std::get<0>(a) < std::get<0>(b) || (std::get<0>(a) == std::get<0>(b) && std::get<1>(a) < std::get<1>(b));
      });
      // Keeps one event per scan and index. Where noise meets a feature, either may survive; the
      // truth is tallied from the finished frames, so the shares stay consistent.
      events.erase(std::unique(events.begin(), events.end(),
                               [](auto const& a, auto const& b) {
                                 return std::get<0>(a) == std::get<0>(b) && std::get<1>(a) == std::get<1>(b);
                               }),
                   events.end());
      // A cursor that runs once through the sorted events; each scan takes the range from first up
      // to e. Scans without events are still written, with length 0, so that scan numbers keep
      // their meaning.
      std::size_t e = 0;
      for (std::size_t s = 0; s < scanCount; ++s) {
        std::size_t const first = e;
        while (e < events.size() && std::get<0>(events[e]) == s) ++e;
        // The count given here must equal the number of values filled in and the count passed to
        // endWriteScan.
        auto [xs, ys] = out[f].startWriteScan(e - first);
        for (std::size_t i = first; i < e; ++i) {
          xs[i - first] = std::get<1>(events[i]);
          ys[i - first] = std::get<2>(events[i]);
        }
        out[f].endWriteScan(e - first);
      }
    }
    return out;
  }();
  return data;
}

// Counts events by the parity of their intensity, once for the input (kept false) and once for the
// emitted frames (kept true). This works as long as the denoiser hands intensities on unchanged.
struct Tally {
  std::size_t noise = 0, noiseKept = 0, feature = 0, featureKept = 0;
  void add(Frame const& f, bool kept) {
    for (std::size_t s = 0; s < f.numScans(); ++s)
      for (int y : f.getScan(s).second) {
        if (y % 2 == 1) {
          (kept ? noiseKept : noise) += 1;
        } else {
          (kept ? featureKept : feature) += 1;
        }
      }
  }
};

void run(benchmark::State& state, qarn::algorithm::TimsOnlineDenoisingParameters const& p) {
  auto const& input = frames();
  std::size_t events = 0;
  Tally truth;
  for (auto const& f : input) {
    // The events of one pass over the input, counted before the timed loop.
    for (std::size_t s = 0; s < f.numScans(); ++s) events += f.getScan(s).first.size();
    truth.add(f, false);
  }
  Tally kept;
  double peakMiB = 0;
  for (auto _ : state) {
    // Reset per iteration, so the reported shares describe the last pass and not a sum over
    // passes.
    kept = Tally{};
    std::vector<Frame> out;
    std::vector<Meta> metas;
    // Zeroed before counting starts, so the input frames and earlier allocations do not enter the
    // peak.
    liveBytes = 0;
    peakBytes = 0;
    counting = true;
    {
      // The inner block ends the denoiser's life before counting is switched off, so its
      // deallocations are still seen.
      qarn::algorithm::TIMSOnlineDenoising<Frame, Meta> denoiser(p, out, metas);
      // Tallies and frees what has been emitted so far; without the clearing, the output would
      // pile up and be measured as memory of the denoiser. The tallying is part of the timed work.
      auto const drain = [&] {
        for (auto const& f : out) kept.add(f, true);
        out.clear();
        metas.clear();
      };
      for (std::size_t i = 0; i < input.size(); ++i) {
        denoiser.submit(input[i], Meta{i});
        drain();
      }
      // Frames emitted at the end need one more drain, or they would be missing from the tally and
      // lower feature_kept.
      denoiser.finalProcessing();
      drain();
    }
    counting = false;
    peakMiB = static_cast<double>(peakBytes.load()) / 1048576.0;
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * input.size()));
  // The value is for one pass; this flag multiplies it by the iterations itself, unlike the item
  // count above, which has to include them.
  state.counters["events_per_s"] =
      benchmark::Counter(static_cast<double>(events), benchmark::Counter::kIsIterationInvariantRate);
  state.counters["events_per_frame"] = static_cast<double>(events) / static_cast<double>(input.size());
  state.counters["peak_MiB"] = peakMiB;
  // If 50000 noise events went in and 5000 came out, this gives 1 - 0.1 = 0.9.
  state.counters["noise_removed"] = 1.0 - static_cast<double>(kept.noiseKept) / static_cast<double>(truth.noise);
  state.counters["feature_kept"] = static_cast<double>(kept.featureKept) / static_cast<double>(truth.feature);
}

void BM_DenoiseOriginal(benchmark::State& state) { run(state, qarn::algorithm::timsDenoisingPresets::original); }
void BM_DenoiseSensitive(benchmark::State& state) { run(state, qarn::algorithm::timsDenoisingPresets::sensitive); }
void BM_DenoiseExternal(benchmark::State& state) { run(state, qarn::algorithm::timsDenoisingPresets::external); }
void BM_DenoiseNiceClustering(benchmark::State& state) {
  run(state, qarn::algorithm::timsDenoisingPresets::niceClustering);
}

}  // namespace

// Two fixed iterations submit 400 frames. The input is generated by whichever benchmark runs first
// and reused by the others.
BENCHMARK(BM_DenoiseOriginal)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_DenoiseSensitive)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_DenoiseExternal)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_DenoiseNiceClustering)->Unit(benchmark::kMillisecond)->Iterations(2);
