// LC-MS maps summed over mobility from generated runs: each spectrum holds one peak per feature
// isotope (its scans' intensities summed, their m/z intensity-weighted) and the noise peaks, in
// ascending m/z with the origin of each; planted gaps remove features from whole spectra.
#include <clustering-testdata/lcms_test_map.hpp>

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <stdexcept>

namespace qarn::testdata {
namespace {

using namespace qarn::algorithm;

// The tests below count on these numbers: 4 neighbour pairs give the 8 features expected later,
// and the gap of 0.04 is compared literally.
RunSpec smallSpec() {
  RunSpec spec;
  spec.frames = 40;
  spec.scans = 60;
  spec.plainFeatures = 30;
  spec.mzNeighbourPairs = 4;
  spec.mzNeighbourGap = 0.04;
  spec.rtSigmaMin = 2.5;
  spec.rtSigmaMax = 4.0;
  spec.noisePerScan = 0.5;
  return spec;
}

TEST(LcmsTestMap, EachSpectrumSumsItsFramePerOriginAndKeepsTheNoise) {
  SyntheticRun const run = makeSyntheticRun(smallSpec());
  LcmsTestMap const t = sumOverMobility(run);
  ASSERT_EQ(t.map.size(), run.table.size());
  auto const& frames = run.table.getColumn<tags::Frame>();
  // Runs on across frames, scans and peaks without a reset, because run.origins is one flat list
  // in table order. It advances in the loop header, so the continue for noise peaks cannot put it
  // out of step.
  std::size_t position = 0;
  std::size_t peaks = 0;
  for (std::size_t f = 0; f < frames.size(); ++f) {
    EXPECT_EQ(t.map.getColumn<tags::RT>()[f], run.table.getColumn<tags::RT>()[f]);
    EXPECT_EQ(t.map.getColumn<tags::SpectrumId>()[f], f + 1);
    EXPECT_EQ(t.map.getColumn<tags::Trafo>()[f], nullptr);
    // Expected per origin from the frame's scans.
    std::map<std::pair<int, int>, std::pair<double, double>> sums;  // intensity, m/z * intensity
    std::size_t noise = 0;
    for (auto const& scan : frames[f].getColumn<tags::Peaklist>()) {
      for (std::size_t i = 0; i < scan.size(); ++i, ++position) {
        PeakOrigin const o = run.origins[position];
        if (o.feature < 0) {
          ++noise;
          continue;
        }
        // A new key starts at zero for both sums, so the first peak of an origin needs no special
        // case.
        auto& s = sums[{o.feature, o.isotope}];
        s.first += scan.getColumn<tags::Intensity>()[i];
        // Peaks at 500.00 with intensity 1 and 500.02 with intensity 3 give the sums 4 and
        // 2000.06, so the expected m/z is 500.015.
        s.second += scan.getColumn<tags::MZ>()[i] * static_cast<double>(scan.getColumn<tags::Intensity>()[i]);
      }
    }
    Peaklist const& list = t.map.getColumn<tags::Peaklist>()[f];
    // Noise peaks are never merged, so each one adds to the count. The assertions stop the test
    // before the loop below could index past a shorter list.
    ASSERT_EQ(list.size(), sums.size() + noise);
    ASSERT_EQ(t.origins[f].size(), list.size());
    auto const& mz = list.getColumn<tags::MZ>();
    for (std::size_t k = 0; k < list.size(); ++k) {
      if (k > 0) {
        EXPECT_LE(mz[k - 1], mz[k]);
      }
      PeakOrigin const o = t.origins[f][k];
      // The lookup gets the stored m/z back unchanged, so it must find this very peak.
      EXPECT_EQ(t.originOf(f, mz[k]), o);
      if (o.feature < 0) continue;
      // An origin that no scan of this frame had makes at() throw, which fails the test.
      auto const& s = sums.at({o.feature, o.isotope});
      // The sums are formed in double but the expected intensity is narrowed to float, hence the
      // float comparison here and the double one for m/z.
      EXPECT_FLOAT_EQ(list.getColumn<tags::Intensity>()[k], static_cast<float>(s.first));
      EXPECT_DOUBLE_EQ(mz[k], s.second / s.first);
    }
    peaks += list.size();
  }
  EXPECT_EQ(peaks, t.peakCount);
  EXPECT_THROW(t.originOf(0, -1.0), std::out_of_range);
}

TEST(LcmsTestMap, NeighbourPairsCoEluteAtTheGapApart) {
  SyntheticRun const run = makeSyntheticRun(smallSpec());
  std::vector<SyntheticFeature> neighbours;
  for (SyntheticFeature const& f : run.features)
    if (f.kind == FeatureKind::MzNeighbour) neighbours.push_back(f);
  // Must hold before the loop, which steps by two and reads i + 1.
  ASSERT_EQ(neighbours.size(), 8u);
  for (std::size_t i = 0; i < neighbours.size(); i += 2) {
    SyntheticFeature const& a = neighbours[i];
    SyntheticFeature const& b = neighbours[i + 1];
    EXPECT_EQ(b.id, a.id + 1);
    EXPECT_NEAR(b.monoMz - a.monoMz, 0.04, 1e-12);
    EXPECT_EQ(a.charge, b.charge);
    EXPECT_LE(std::fabs(a.apexFrame - b.apexFrame), 0.5);
  }
  EXPECT_EQ(toString(FeatureKind::MzNeighbour), "mz-neighbour");
}

TEST(LcmsTestMap, PlantedGapsRemoveTheirFeaturesFromWholeSpectra) {
  LcmsGapSpec gaps;
  gaps.oneSpectrumGaps = 3;
  gaps.twoSpectrumGaps = 2;
  SyntheticRun const run = makeSyntheticRun(smallSpec());
  LcmsTestMap const with = sumOverMobility(run, gaps);
  // Both maps come from the same run, so the planted gaps alone account for a difference in peak
  // count.
  LcmsTestMap const without = sumOverMobility(run);
  ASSERT_EQ(with.gaps.size(), 5u);
  std::size_t removed = 0;
  for (auto const& [feature, lost] : with.gaps) {
    EXPECT_EQ(run.features[feature].kind, FeatureKind::Plain);
    for (std::size_t s : lost) {
      for (PeakOrigin const& o : with.origins[s]) EXPECT_NE(o.feature, static_cast<std::int32_t>(feature));
      // Adds 1 for each isotope peak the feature has in the lost spectrum when no gaps are
      // planted.
      for (PeakOrigin const& o : without.origins[s]) removed += o.feature == static_cast<std::int32_t>(feature);
    }
  }
  EXPECT_EQ(without.peakCount - with.peakCount, removed);
  // Without this, gaps that hit no peaks would pass the equality above as 0 == 0. With 5 gaps,
  // more than 5 peaks means more than one per gap on average.
  EXPECT_GT(removed, 5u);
}

TEST(LcmsTestMap, NeedsTheOriginsOfTheRun) {
  RunSpec spec = smallSpec();
  spec.keepOrigins = false;
  EXPECT_THROW(sumOverMobility(makeSyntheticRun(spec)), std::invalid_argument);
}

}  // namespace
}  // namespace qarn::testdata
