// The split of closed clusters at an elution valley whose two sides have m/z means apart, on
// generated clusters of one or two ions.
#include <lcms-clustering/detail/elution_valley_split.hpp>

#include "closed_cluster_fixture.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace qarn::algorithm::timsclustering::tc_detail {
namespace {

/// One ion: a Gaussian elution over frames 0..59 (apex and sigma in frames) and over 50 scans
/// of mobility, one raw peak per frame and scan whose m/z scatters by a Gaussian of `mzSd` (about
/// the centroid precision of a TOF peak of some ten counts at m/z 600) and whose
/// intensity by a factor 1 + `noise` times a Gaussian (Box-Muller on a fixed generator, so that
/// every platform draws the same). A frame in [dipFirst, dipLast] is scaled by `dip`.
struct Ion {
  double mz = 600.0;
  double mzSd = 0.0015;
  double rtApex = 25.0;
  double rtSigma = 3.0;
  double height = 1000.0;
  double noise = 0.0;
  double dip = 1.0;
  int dipFirst = -1;
  int dipLast = -1;
};

std::vector<Peak> peaksOf(Ion const& ion, std::uint32_t seed) {
  GaussianDraws gauss(seed);
  std::vector<Peak> peaks;
  for (int frame = 0; frame < 60; ++frame) {
    for (int scan = 0; scan < 50; ++scan) {
      double const mobility = 1.025 - 0.001 * scan;
      double const dr = (frame - ion.rtApex) / ion.rtSigma;
      double const dm = (mobility - 1.0) / 0.008;
      double intensity = ion.height * std::exp(-0.5 * (dr * dr + dm * dm));
      if (frame >= ion.dipFirst && frame <= ion.dipLast) intensity *= ion.dip;
      double const mz = ion.mz + ion.mzSd * gauss();
      intensity *= std::max(0.1, 1.0 + ion.noise * gauss());
      if (intensity < 5.0) continue;
      peaks.push_back(Peak{static_cast<std::uint32_t>(frame), static_cast<float>(mobility), mz,
                           static_cast<float>(intensity)});
    }
  }
  return peaks;
}

/// The node's defaults with minClusterSize 20.
ElutionValleySplit defaults() {
  ElutionValleySplit s;
  s.separation = 6.0;
  s.minDistance = 0.0008;
  s.valleyRatio = 0.9;
  s.minShare = 0.05;
  s.minPeaks = 20;
  return s;
}

Ion at(double mz, double rtApex, double height = 1000.0) {
  Ion ion;
  ion.mz = mz;
  ion.rtApex = rtApex;
  ion.height = height;
  return ion;
}

TEST(ElutionValleyCut, CutsOnlyTwoElutionsOfTwoMzMeans) {
  struct Case {
    std::string what;
    std::vector<Peak> peaks;
    /// The frames the cut lies in (first frame of the later side), or none (0, 0).
    std::uint32_t from;
    std::uint32_t to;
  };
  Ion dipped = at(600.0, 28.0);  // a dip to 70 % over 3 frames at the apex
  dipped.dip = 0.7;
  dipped.dipFirst = 27;
  dipped.dipLast = 29;
  Ion noisy = at(600.0, 28.0);  // 30 % intensity noise on every peak
  noisy.noise = 0.3;
  Ion sharpLow = at(600.0, 20.0);  // exact m/z values 0.5 mDa apart: below the least distance
  sharpLow.mzSd = 0.0;
  Ion sharpHigh = at(600.0005, 29.0);
  sharpHigh.mzSd = 0.0;
  std::vector<Case> const cases = {
      {"two ions 1.6 mDa apart, 3 sigmas apart", peaksOf(at(600.0, 20.0), 1) + peaksOf(at(600.0016, 29.0), 2), 22,
       27},
      {"the same, the later one first in m/z and 60 % as high",
       peaksOf(at(600.0016, 20.0), 3) + peaksOf(at(600.0, 29.0, 600.0), 4), 22, 28},
      {"two ions 5 mDa apart, 4 sigmas apart", peaksOf(at(600.0, 18.0), 7) + peaksOf(at(600.005, 30.0), 8), 21, 28},
      {"one ion", peaksOf(at(600.0, 28.0), 9), 0, 0},
      {"one ion with a shallow dip at its apex", peaksOf(dipped, 10), 0, 0},
      {"one ion with intensity noise", peaksOf(noisy, 11), 0, 0},
      {"two elutions of one m/z, 3 sigmas apart", peaksOf(at(600.0, 20.0), 12) + peaksOf(at(600.0, 29.0), 13), 0, 0},
      {"two ions 1.6 mDa apart, 1 sigma apart (no valley)",
       peaksOf(at(600.0, 23.0), 14) + peaksOf(at(600.0016, 26.0), 15), 0, 0},
      {"a second ion 3 mDa apart at 1 % of the intensity",
       peaksOf(at(600.0, 20.0), 16) + peaksOf(at(600.003, 32.0, 10.0), 17), 0, 0},
      {"two exact m/z values closer than the least distance", peaksOf(sharpLow, 18) + peaksOf(sharpHigh, 19), 0, 0},
  };
  ElutionValleyCut cut;
  for (Case const& c : cases) {
    std::uint32_t const at = cut.find(streamOrdered(c.peaks), defaults());
    if (c.from == 0) {
      EXPECT_EQ(at, 0u) << c.what;
    } else {
      EXPECT_GE(at, c.from) << c.what;
      EXPECT_LE(at, c.to) << c.what;
    }
  }
}

TEST(ElutionValleyCut, EachBoundSwitchesTheCutOff) {
  // The later ion half as high: its side holds about a third of the intensity.
  std::vector<Peak> const two =
      streamOrdered(peaksOf(at(600.0, 20.0), 21) + peaksOf(at(600.0016, 29.0, 500.0), 22));
  ElutionValleyCut cut;
  ASSERT_NE(cut.find(two, defaults()), 0u);
  // Peaks in any order are cut at the same frame as in stream order.
  std::vector<Peak> reversed = two;
  std::reverse(reversed.begin(), reversed.end());
  EXPECT_EQ(cut.find(reversed, defaults()), cut.find(two, defaults()));

  struct Bound {
    std::string what;
    void (*change)(ElutionValleySplit&);
  };
  std::vector<Bound> const bounds = {
      {"separation 0 (off)", [](ElutionValleySplit& s) { s.separation = 0.0; }},
      {"valley ratio 0 (off)", [](ElutionValleySplit& s) { s.valleyRatio = 0.0; }},
      {"a valley ratio below the valley", [](ElutionValleySplit& s) { s.valleyRatio = 0.3; }},
      {"a separation beyond the means' distance", [](ElutionValleySplit& s) { s.separation = 1000.0; }},
      {"a least distance beyond the means' distance", [](ElutionValleySplit& s) { s.minDistance = 0.002; }},
      {"more peaks than a side holds", [](ElutionValleySplit& s) { s.minPeaks = 100000; }},
      {"a least share above the smaller side's", [](ElutionValleySplit& s) { s.minShare = 0.45; }},
  };
  for (Bound const& b : bounds) {
    ElutionValleySplit s = defaults();
    b.change(s);
    EXPECT_EQ(cut.find(two, s), 0u) << b.what;
  }
  EXPECT_EQ(cut.find({}, defaults()), 0u);
  // Peaks in fewer than three frames have no valley.
  std::vector<Peak> narrow;
  for (Peak const& p : two)
    if (p.indexRt == 20 || p.indexRt == 21) narrow.push_back(p);
  EXPECT_EQ(cut.find(narrow, defaults()), 0u);
}

TEST(ElutionValleySplit, ThreeElutionsBecomeThreeClustersInFrameOrder) {
  std::vector<Peak> const a = peaksOf(at(600.0, 12.0), 31);
  std::vector<Peak> const b = peaksOf(at(600.002, 24.0), 32);
  std::vector<Peak> const c = peaksOf(at(600.0, 36.0), 33);
  TimsCluster joined = clusterOf(a + b + c);
  std::int64_t const id = joined.id;
  ElutionValleyCut cut;
  std::vector<TimsCluster> pieces;
  ASSERT_TRUE(splitAtElutionValleys(joined, pieces, defaults(), cut));
  EXPECT_TRUE(joined.peaks.empty());
  ASSERT_EQ(pieces.size(), 3u);
  std::size_t total = 0;
  for (std::size_t k = 0; k < 3; ++k) {
    double const apex[] = {12.0, 24.0, 36.0};
    EXPECT_NEAR(pieces[k].rtStat.mean, apex[k], 1.0) << k;
    EXPECT_EQ(pieces[k].parentId, id) << k;
    EXPECT_NE(pieces[k].id, id) << k;
    EXPECT_EQ(pieces[k].peaks, streamOrdered(pieces[k].peaks)) << k;
    double sum = 0.0;
    for (auto const& p : pieces[k].peaks) sum += p.intensity;
    EXPECT_DOUBLE_EQ(pieces[k].sumI, sum) << k;
    total += pieces[k].peaks.size();
  }
  EXPECT_EQ(total, a.size() + b.size() + c.size());
  EXPECT_LT(pieces[0].rtMax, pieces[1].rtMin);
  EXPECT_LT(pieces[1].rtMax, pieces[2].rtMin);

  // A cluster that is not cut stays as it was, and no piece is made.
  TimsCluster one = clusterOf(a);
  std::int64_t const oneId = one.id;
  std::vector<TimsCluster> none;
  EXPECT_FALSE(splitAtElutionValleys(one, none, defaults(), cut));
  EXPECT_TRUE(none.empty());
  EXPECT_EQ(one.id, oneId);
  EXPECT_EQ(one.peaks.size(), a.size());
}

}  // namespace
}  // namespace qarn::algorithm::timsclustering::tc_detail
