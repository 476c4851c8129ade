// Generated frame tables: acquisition order, truth that matches the peaks, the planted kinds,
// determinism; and the hand builder.
#include <clustering-testdata/frame_table_builder.hpp>
#include <clustering-testdata/synthetic_run.hpp>

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <stdexcept>

namespace qarn::testdata {
namespace {

using namespace qarn::algorithm;

// The shape test depends on these counts: 30 plain features, then 3 twin pairs and 3 interleaved
// pairs, fix the index ranges it reads. Changing one of them shifts the later indices.
RunSpec smallSpec() {
  RunSpec spec;
  spec.frames = 20;
  spec.scans = 80;
  spec.plainFeatures = 30;
  spec.mobilityTwinPairs = 3;
  spec.interleavedPairs = 3;
  spec.weakFeatures = 4;
  spec.denseCrowds = 1;
  spec.denseCrowdSize = 10;
  spec.noisePerScan = 2.0;
  return spec;
}

TEST(SyntheticRun, TablesAreInAcquisitionOrderAndEveryPeakHasItsOrigin) {
  RunSpec const spec = smallSpec();
  SyntheticRun const run = makeSyntheticRun(spec);
  auto const& frames = run.table.getColumn<tags::Frame>();
  ASSERT_EQ(run.table.size(), spec.frames);
  // Checked before the loops, which index origins with a position that goes up to the number of
  // peaks.
  ASSERT_EQ(run.origins.size(), run.peakCount);
  std::size_t peaks = 0;
  std::size_t noise = 0;
  std::size_t position = 0;
  for (std::size_t f = 0; f < frames.size(); ++f) {
    EXPECT_EQ(run.table.getColumn<tags::IndexRT>()[f], f + 1);
    // Times start at 0 for the first frame, while IndexRT starts at 1.
    EXPECT_FLOAT_EQ(run.table.getColumn<tags::RT>()[f], spec.secondsPerFrame * static_cast<float>(f));
    auto const& mobility = frames[f].getColumn<tags::Mobility>();
    auto const& lists = frames[f].getColumn<tags::Peaklist>();
    ASSERT_EQ(mobility.size(), spec.scans);
    for (std::size_t s = 0; s < mobility.size(); ++s) {
      if (s > 0) {
        // Mobility falls strictly from scan to scan, so a mobility value names one scan of the
        // frame, as the originOf lookup below needs.
        EXPECT_LT(mobility[s], mobility[s - 1]);
      }
      auto const& mz = lists[s].getColumn<tags::MZ>();
      auto const& intensity = lists[s].getColumn<tags::Intensity>();
      // The position counts peaks over the whole table and moves on in the loop header, also after
      // the continue for noise.
      for (std::size_t i = 0; i < mz.size(); ++i, ++position) {
        if (i > 0) {
          EXPECT_LE(mz[i - 1], mz[i]);
        }
        EXPECT_GE(intensity[i], spec.detectionFloor);
        PeakOrigin const origin = run.origins[position];
        EXPECT_EQ(run.originOf(f, mobility[s], mz[i]), origin);
        if (origin.feature < 0) {
          ++noise;
          continue;
        }
        // A feature peak lies at its isotope's m/z within the scatter and inside its profiles.
        SyntheticFeature const& feature = run.features.at(static_cast<std::size_t>(origin.feature));
        double const expected = feature.isotopeMz(static_cast<std::size_t>(origin.isotope));
        // The allowance is relative to the m/z: with a scatter of 5 ppm, a peak expected at 500
        // may lie up to 500 * 8 * 5e-6 = 0.02 away.
        EXPECT_NEAR(mz[i], expected, expected * 8 * spec.mzJitterPpm * 1e-6);
        EXPECT_LE(std::fabs(static_cast<double>(f) - feature.apexFrame), 3.5 * feature.rtSigma);
        // Profiles end 3.5 sigma from the apex in both dimensions; the extra 1e-6 leaves room for
        // rounding in the mobility.
        EXPECT_LE(std::fabs(mobility[s] - feature.apexMobility), 3.5 * feature.mobilitySigma + 1e-6);
      }
      peaks += mz.size();
    }
  }
  EXPECT_EQ(peaks, run.peakCount);
  EXPECT_EQ(noise, run.noisePeakCount);
  EXPECT_THROW(run.originOf(0, run.scanMobilities[0], -1.0), std::out_of_range);
}

TEST(SyntheticRun, PlantedKindsHaveTheirShape) {
  SyntheticRun const run = makeSyntheticRun(smallSpec());
  std::map<FeatureKind, std::size_t> counts;
  // A kind that was not generated reads as 0 in the checks below and fails them.
  for (auto const& f : run.features) ++counts[f.kind];
  EXPECT_EQ(counts[FeatureKind::Plain], 30u);
  EXPECT_EQ(counts[FeatureKind::MobilityTwin], 6u);
  EXPECT_EQ(counts[FeatureKind::Interleaved], 6u);
  EXPECT_EQ(counts[FeatureKind::Weak], 4u);
  EXPECT_EQ(counts[FeatureKind::Dense], 10u);
  // Pairs follow the plain features: twins at 30..35, interleaved pairs at 36..41.
  for (std::size_t i = 30; i < 36; i += 2) {
    auto const& a = run.features[i];
    auto const& b = run.features[i + 1];
    // Twins agree in m/z to 3 ppm, 0.0015 at m/z 500, so mobility is what separates them.
    EXPECT_NEAR(b.monoMz, a.monoMz, a.monoMz * 3e-6);
    EXPECT_EQ(a.charge, b.charge);
    // The difference is signed: the second twin lies 0.02 to 0.04 above the first. The last digit
    // of the tolerance absorbs rounding at the ends of that range.
    EXPECT_NEAR(b.apexMobility - a.apexMobility, 0.03, 0.0100001);
    EXPECT_NEAR(b.apexFrame, a.apexFrame, 0.5);
  }
  for (std::size_t i = 36; i < 42; i += 2) {
    auto const& a = run.features[i];
    auto const& b = run.features[i + 1];
    // Twice the charge halves the isotope spacing. For charges 1 and 2 the spacings are about
    // 1.003 and 0.502, so two steps of b cover one step of a.
    EXPECT_EQ(b.charge, 2 * a.charge);
    EXPECT_NEAR(b.monoMz, a.monoMz, a.monoMz * 1e-6);
    // Every isotope of a falls on an even isotope of b.
    EXPECT_NEAR(b.isotopeMz(2), a.isotopeMz(1), 1e-3);
  }
  for (auto const& f : run.features) {
    ASSERT_FALSE(f.isotopeShares.empty());
    double top = 0;
    for (double s : f.isotopeShares) top = std::max(top, s);
    // Exact equality is intended: the shares are scaled so that the largest is exactly 1, not so
    // that they add up to 1.
    EXPECT_EQ(top, 1.0);
    if (f.kind == FeatureKind::Weak) {
      // An apex this close to the floor leaves only the inner part of the profile as peaks, since
      // no peak below the floor is kept.
      EXPECT_LE(f.apexIntensity, 5 * smallSpec().detectionFloor);
    }
  }
}

TEST(SyntheticRun, SameSpecSameTable) {
  RunSpec spec = smallSpec();
  SyntheticRun const a = makeSyntheticRun(spec);
  SyntheticRun const b = makeSyntheticRun(spec);
  EXPECT_TRUE(a.table == b.table);
  // The comparison below needs a seed other than the default one used for a and b.
  spec.seed = 2;
  EXPECT_FALSE(makeSyntheticRun(spec).table == a.table);
  spec.keepOrigins = false;
  SyntheticRun const bare = makeSyntheticRun(spec);
  EXPECT_TRUE(bare.origins.empty());
  // The scan mobilities are filled even without origins, but a lookup then throws instead of
  // passing the peak off as noise.
  EXPECT_THROW(bare.originOf(0, bare.scanMobilities[0], 0.0), std::out_of_range);
}

TEST(FrameTableBuilder, BuildsFramesScansAndPeaksInOrder) {
  // A frame without arguments takes its one-based place as index. The explicit 9 does not shift
  // the count, so the frame after it gets 3, not 10.
  FrameTable const table = FrameTableBuilder()
                               .frame()
                               .scan(1.1f)
                               .peak(500.0, 3.0f)
                               .peak(400.0, 4.0f)
                               .frame(9, 2.5f)
                               .singlePeakFrames({{600.0, 1.0f}}, 0.8f)
                               .build();
  ASSERT_EQ(table.size(), 3u);
  EXPECT_EQ(table.getColumn<tags::IndexRT>(), (std::vector<std::uint64_t>{1, 9, 3}));
  EXPECT_EQ(table.getColumn<tags::RT>()[1], 2.5f);
  auto const& frames = table.getColumn<tags::Frame>();
  // A frame without scans stays in the table as an empty one.
  EXPECT_EQ(frames[1].size(), 0u);
  // Peaks keep the order in which they were added; the builder does not sort by m/z, so a test can
  // build unsorted lists.
  EXPECT_EQ(frames[0].getColumn<tags::Peaklist>()[0].getColumn<tags::MZ>(), (std::vector<double>{500.0, 400.0}));
  EXPECT_EQ(frames[2].getColumn<tags::Mobility>()[0], 0.8f);
  // A scan needs an open frame and a peak needs an open scan; the builder refuses the call instead
  // of opening one itself.
  EXPECT_THROW(FrameTableBuilder().scan(1.0f), std::logic_error);
  EXPECT_THROW(FrameTableBuilder().frame().peak(1.0, 1.0f), std::logic_error);
}

}  // namespace
}  // namespace qarn::testdata
