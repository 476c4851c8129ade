/*
 * Measures how well the denoiser tells planted noise from planted features under four presets. A
 * generated run is turned into raw frames of integer indices, along with a truth map that says for
 * each (scan, index) whether noise alone put intensity there. The frames go through the denoiser
 * in order, and the emitted peaks are looked up in the truth map to give the share of noise
 * removed and of features kept. The lookup relies on frames coming out in submission order with
 * scan numbers and indices unchanged.
 */
#include "denoising_test_support.hpp"

#include <clustering-testdata/synthetic_run.hpp>
#include <denoising/tims_online_denoising.hpp>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <vector>

namespace {

using namespace denoising_test;
using qarn::algorithm::TimsOnlineDenoisingParameters;
namespace presets = qarn::algorithm::timsDenoisingPresets;
namespace tags = qarn::algorithm::tags;

/// Raw frames of a generated run: m/z to TOF index by a square-root law (about 400000 indices up
/// to m/z 1500), every feature peak spread over three neighbouring indices as a detector records
/// a profile, every noise peak one index (a single ion hit). `isNoise` holds per frame the truth
/// of each event, in frame order (scans, then ascending index).
struct RawRun {
  // Runs parallel to isNoise: entry f of both vectors belongs to the same frame, and the test
  // indexes them together.
  std::vector<Frame> frames;
  std::vector<std::map<std::pair<std::size_t, int>, bool>> isNoise;  // (scan, index) -> noise
};

RawRun rawFrames(qarn::testdata::SyntheticRun const& run) {
  // Scaled so that m/z 1500 lands on index 400000; under the square root, a quarter of that, m/z
  // 375, lands on 200000.
  double const k = 400000.0 / std::sqrt(1500.0);
  RawRun raw;
  auto const& frames = run.table.getColumn<tags::Frame>();
  for (std::size_t f = 0; f < frames.size(); ++f) {
    auto const& scans = frames[f];
    auto const& lists = scans.getColumn<tags::Peaklist>();
    std::map<std::pair<std::size_t, int>, bool> truth;
    // Ordered maps, one per scan: peaks that round to the same index are summed into one event,
    // and iterating later yields the indices in ascending order.
    std::vector<std::map<int, int>> perScan(lists.size());
    for (std::size_t s = 0; s < lists.size(); ++s) {
      auto const& mz = lists[s].getColumn<tags::MZ>();
      auto const& intensity = lists[s].getColumn<tags::Intensity>();
      for (std::size_t i = 0; i < mz.size(); ++i) {
        auto const origin = run.originOf(f, scans.getColumn<tags::Mobility>()[s], mz[i]);
        int const index = static_cast<int>(std::lround(k * std::sqrt(mz[i])));
        bool const noise = origin.feature < 0;
        int const parts = noise ? 1 : 3;
        for (int d = 0; d < parts; ++d) {
          int const x = noise ? index : index - 1 + d;
          // The integer part of the intensity is shared out by integer division and raised to at
          // least 1: a feature peak of 100 adds 33 to each of its three indices, one of 2 adds 1
          // to each.
          perScan[s][x] += std::max(1, static_cast<int>(intensity[i]) / parts);
          auto const key = std::make_pair(s, x);
          // A new key starts as true, so the AND leaves noise only if all contributions are noise.
          // A noise hit at 5000 followed by a feature centred on 5001 makes 5000 a feature event,
          // and a later noise hit there cannot turn it back.
          auto const it = truth.find(key);
          truth[key] = (it == truth.end() ? true : it->second) && noise;  // a shared index counts as feature
        }
      }
    }
    std::vector<ScanPeaks> out(perScan.size());
    for (std::size_t s = 0; s < perScan.size(); ++s)
      for (auto const& [x, y] : perScan[s]) out[s].emplace_back(x, y);
    raw.frames.push_back(makeFrame(out));
    raw.isNoise.push_back(std::move(truth));
  }
  return raw;
}

TEST(TimsOnlineDenoisingOnAGeneratedRun, RemovesNoiseAndKeepsFeatures) {
  qarn::testdata::RunSpec spec;
  spec.frames = 60;
  spec.scans = 200;
  spec.plainFeatures = 150;
  spec.weakFeatures = 40;
  spec.noisePerScan = 4.0;
  spec.seed = 17;
  auto const run = qarn::testdata::makeSyntheticRun(spec);
  auto const raw = rawFrames(run);

  struct Case {
    char const* name;
    TimsOnlineDenoisingParameters p;
    double minNoiseRemoved;
    double minFeatureKept;
  };
  // The external preset has a frame tolerance of 0, so a peak has to find its support within its
  // own frame; its floor for kept features is 0.5 where the others have 0.9.
  Case const cases[] = {{"original", presets::original, 0.98, 0.9},
                        {"external", presets::external, 0.98, 0.5},
                        {"niceClustering", presets::niceClustering, 0.98, 0.9},
                        {"sensitive", presets::sensitive, 0.98, 0.9}};
  for (auto const& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<Frame> frames;
    std::vector<Meta> metas;
    qarn::algorithm::TIMSOnlineDenoising<Frame, Meta> denoiser(c.p, frames, metas);
    for (std::size_t f = 0; f < raw.frames.size(); ++f) denoiser.submit(raw.frames[f], Meta{f, ""});
    denoiser.finalProcessing();
    ASSERT_EQ(frames.size(), raw.frames.size());

    std::size_t noise = 0, noiseKept = 0, feature = 0, featureKept = 0;
    for (std::size_t f = 0; f < frames.size(); ++f) {
      ASSERT_EQ(metas[f].id, f);
      // The totals count merged (scan, index) events, not generated peaks: a feature peak with
      // three indices of its own weighs three times as much as a noise peak.
      for (auto const& [key, isNoise] : raw.isNoise[f]) (isNoise ? noise : feature) += 1;
      for (std::size_t s = 0; s < frames[f].numScans(); ++s) {
        auto const xs = frames[f].getScan(s).first;
        for (int x : xs) {
          auto const it = raw.isNoise[f].find({s, x});
          ASSERT_NE(it, raw.isNoise[f].end()) << "an emitted peak that was not submitted";
          (it->second ? noiseKept : featureKept) += 1;
        }
      }
    }
    // Both divisions need a non-zero total, so the run specification has to yield at least one
    // noise event and one feature event.
    double const noiseRemoved = 1.0 - static_cast<double>(noiseKept) / static_cast<double>(noise);
    double const featureShare = static_cast<double>(featureKept) / static_cast<double>(feature);
    std::printf("[ preset %-14s ] noise events removed %.4f of %zu, feature events kept %.4f of %zu\n", c.name,
                noiseRemoved, noise, featureShare, feature);
    RecordProperty(std::string(c.name) + "_noise_removed", std::to_string(noiseRemoved));
    RecordProperty(std::string(c.name) + "_feature_kept", std::to_string(featureShare));
    EXPECT_GE(noiseRemoved, c.minNoiseRemoved);
    EXPECT_GE(featureShare, c.minFeatureKept);
  }
}

}  // namespace
