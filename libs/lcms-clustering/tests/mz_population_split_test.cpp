// The split of closed clusters whose raw peaks form two m/z populations, and the merge of two
// clusters that hold the halves of one ion, on hand-made clusters.
#include <lcms-clustering/detail/mz_population_split.hpp>

#include "closed_cluster_fixture.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace qarn::algorithm::timsclustering::tc_detail {
namespace {

/// One ion: a Gaussian elution over frames and mobility, its profile points spread in m/z by a
/// Gaussian of `mzSd` (Box-Muller on a fixed generator, so that every platform draws the same).
struct Ion {
  double mz = 500.0;
  double mzSd = 0.004;
  double rtApex = 20.0;
  double mobilityApex = 1.0;
  double height = 1000.0;
};

std::vector<Peak> peaksOf(Ion const& ion, std::uint32_t seed) {
  GaussianDraws gauss(seed);
  std::vector<Peak> peaks;
  for (int frame = 0; frame < 40; ++frame) {
    for (int scan = 0; scan < 30; ++scan) {
      double const mobility = 1.03 - 0.002 * scan;
      double const dr = (frame - ion.rtApex) / 3.0;
      double const dm = (mobility - ion.mobilityApex) / 0.008;
      double const intensity = ion.height * std::exp(-0.5 * (dr * dr + dm * dm));
      if (intensity < 5.0) continue;
      for (int point = 0; point < 3; ++point)
        peaks.push_back(Peak{static_cast<std::uint32_t>(frame), static_cast<float>(mobility),
                             ion.mz + ion.mzSd * gauss(), static_cast<float>(intensity)});
    }
  }
  return peaks;
}

MzPopulationSplit defaults() {
  MzPopulationSplit s;
  s.separation = 4.0;
  s.minDistance = 0.003;
  s.minShare = 0.05;
  s.profileSeparation = 2.8;
  s.profileShift = 1.0;
  s.minPeaks = 20;
  return s;
}

bool isStreamOrdered(std::vector<Peak> const& peaks) {
  return std::is_sorted(peaks.begin(), peaks.end(), [](Peak const& a, Peak const& b) {
    return a.indexRt < b.indexRt || (a.indexRt == b.indexRt && a.mobility > b.mobility);
  });
}

TEST(MzPopulationCut, CutsOnlyWhereThePeaksFormTwoPopulations) {
  Ion const low{500.0};
  struct Case {
    std::string what;
    std::vector<Peak> peaks;
    bool split;
  };
  Ion near{500.012};         // 3 m/z sds of the profile points: overlapping in m/z
  Ion nearLater = near;      // the same, eluting 6 frames (2 sds) later
  nearLater.rtApex = 26.0;
  Ion nearDrifted = near;    // the same, 2 mobility sds away
  nearDrifted.mobilityApex = 0.984;
  Ion farWeak{500.03};       // well apart but 1/40 of the intensity
  farWeak.height = 25.0;
  Ion sharp{500.0, 0.0};
  Ion sharpNear{500.002, 0.0};  // two exact m/z values closer than the 0.003 of minDistance
  std::vector<Case> const cases = {
      {"one ion", peaksOf(low, 1), false},
      {"one ion of wide profile points", peaksOf(Ion{500.0, 0.012}, 2), false},
      {"two co-eluting ions 0.03 apart", peaksOf(low, 3) + peaksOf(Ion{500.03}, 4), true},
      {"two co-eluting ions 0.012 apart", peaksOf(low, 5) + peaksOf(near, 6), false},
      {"two ions 0.012 apart, one eluting later", peaksOf(low, 7) + peaksOf(nearLater, 8), true},
      {"two ions 0.012 apart, one drifting apart", peaksOf(low, 9) + peaksOf(nearDrifted, 10), true},
      {"a neighbour below the least share", peaksOf(low, 11) + peaksOf(farWeak, 12), false},
      {"two exact m/z values closer than the least distance", peaksOf(sharp, 13) + peaksOf(sharpNear, 14), false},
  };
  MzPopulationCut cut;
  for (Case const& c : cases) {
    double const at = cut.find(clusterOf(c.peaks).peaks, defaults());
    EXPECT_EQ(!std::isnan(at), c.split) << c.what << ": cut at " << at;
  }

  // The cut lies between the two populations; switched off, or with fewer peaks than two pieces
  // need, nothing is cut.
  TimsCluster const two = clusterOf(peaksOf(low, 3) + peaksOf(Ion{500.03}, 4));
  double const at = cut.find(two.peaks, defaults());
  EXPECT_GT(at, 500.008);
  EXPECT_LT(at, 500.022);
  MzPopulationSplit off = defaults();
  off.separation = 0.0;
  EXPECT_TRUE(std::isnan(cut.find(two.peaks, off)));
  MzPopulationSplit large = defaults();
  large.minPeaks = two.peaks.size() / 2 + 1;
  EXPECT_TRUE(std::isnan(cut.find(two.peaks, large)));
  EXPECT_TRUE(std::isnan(cut.find({}, defaults())));
}

// A weak neighbour far out in m/z beside a strong ion: under the least share of the best cut,
// whose best admissible cut then halves the strong ion and fails; the far cut parts it.
TEST(MzPopulationCut, AWeakNeighbourFarOutIsCutOffWhereTheBestCutFindsNothing) {
  Ion const strong{500.0};
  auto weak = [](double mz, double height) {
    Ion i{mz};
    i.height = height;
    return i;
  };
  struct Case {
    std::string what;
    std::vector<Peak> peaks;
    bool split;
  };
  std::vector<Case> const cases = {
      {"a neighbour of 1/40, 7.5 sds out", peaksOf(strong, 31) + peaksOf(weak(500.03, 25.0), 32), true},
      {"a neighbour of 1/40, 7.5 sds below", peaksOf(weak(499.97, 25.0), 33) + peaksOf(strong, 34), true},
      {"a neighbour of 1/40, 3 sds out", peaksOf(strong, 35) + peaksOf(weak(500.012, 25.0), 36), false},
      {"a neighbour under the far share", peaksOf(strong, 37) + peaksOf(weak(500.03, 2.0), 38), false},
      {"one ion of wide profile points", peaksOf(Ion{500.0, 0.012}, 39), false},
      {"one ion with a tail of 2 % at 3 sds", peaksOf(strong, 40) + peaksOf(Ion{500.012, 0.008, 20.0, 1.0, 20.0}, 41),
       false},
  };
  MzPopulationSplit far = defaults();
  far.farSeparation = 6.0;
  far.farMinShare = 0.01;
  MzPopulationCut cut;
  for (Case const& c : cases) {
    TimsCluster const cluster = clusterOf(c.peaks);
    double const at = cut.find(cluster.peaks, far);
    EXPECT_EQ(!std::isnan(at), c.split) << c.what << ": cut at " << at;
    EXPECT_TRUE(std::isnan(cut.find(cluster.peaks, defaults()))) << c.what << ": no far cut by default";
    if (!std::isnan(at)) {
      // Between the two ions, nearer the weak one's side than the strong ion's centre.
      double const weakMz = c.peaks.back().mz > 500.015 ? 500.03 : 499.97;
      EXPECT_GT(std::fabs(at - 500.0), 0.008) << c.what;
      EXPECT_LT(std::fabs(at - weakMz), 0.022) << c.what;
    }
  }
}

TEST(MzPopulationSplit, ThreeIonsBecomeThreeClustersInMzOrderAndOneStaysWhole) {
  // The first cut parts the third ion from the two close ones, the second cut those two.
  std::vector<Peak> const a = peaksOf(Ion{500.0}, 21);
  std::vector<Peak> const b = peaksOf(Ion{500.03}, 22);
  std::vector<Peak> const c = peaksOf(Ion{500.09}, 23);
  TimsCluster joined = clusterOf(a + b + c);
  std::int64_t const id = joined.id;
  MzPopulationCut cut;
  std::vector<TimsCluster> out;
  ASSERT_TRUE(splitByMzPopulations(joined, out, defaults(), cut));
  ASSERT_EQ(out.size(), 3u);
  EXPECT_TRUE(joined.peaks.empty());
  for (std::size_t k = 0; k < 3; ++k) {
    std::array<double, 3> const means = {500.0, 500.03, 500.09};
    EXPECT_NEAR(out[k].mzStat.mean, means[k], 0.001) << k;
    EXPECT_EQ(out[k].parentId, id) << k;
    EXPECT_NE(out[k].id, id) << k;
    EXPECT_TRUE(isStreamOrdered(out[k].peaks)) << k;
    double sum = 0.0;
    for (auto const& p : out[k].peaks) sum += p.intensity;
    EXPECT_DOUBLE_EQ(out[k].sumI, sum) << k;
  }
  EXPECT_EQ(out[0].peaks.size() + out[1].peaks.size() + out[2].peaks.size(), a.size() + b.size() + c.size());

  TimsCluster one = clusterOf(a);
  std::int64_t const oneId = one.id;
  std::vector<TimsCluster> none;
  EXPECT_FALSE(splitByMzPopulations(one, none, defaults(), cut));
  EXPECT_TRUE(none.empty());
  EXPECT_EQ(one.id, oneId);
  EXPECT_EQ(one.peaks.size(), a.size());
}

HalvesMerge merge() {
  HalvesMerge m;
  m.profileMatch = 0.5;
  m.mzWindow = 0.03;
  return m;
}

/// The peaks of one ion cut at `at`: those below and those at or above.
std::pair<std::vector<Peak>, std::vector<Peak>> halvesAt(std::vector<Peak> const& peaks, double at) {
  std::pair<std::vector<Peak>, std::vector<Peak>> h;
  for (auto const& p : peaks) (p.mz < at ? h.first : h.second).push_back(p);
  return h;
}

TEST(HalvesMerge, TheHalvesOfOneIonBecomeOneClusterAndNeighboursStayApart) {
  MzPopulationCut cut;
  std::vector<Peak> const ion = peaksOf(Ion{1443.394, 0.009}, 31);
  auto const [below, above] = halvesAt(ion, 1443.396);
  std::vector<TimsCluster> clusters;
  clusters.push_back(clusterOf(peaksOf(Ion{700.0}, 32)));
  clusters.push_back(clusterOf(above));
  clusters.push_back(clusterOf(below));
  std::int64_t const kept = clusters[1].id;
  EXPECT_EQ(mergeHalvesOfIons(clusters, merge(), defaults(), cut), 1u);
  ASSERT_EQ(clusters.size(), 2u);
  EXPECT_EQ(clusters[1].id, kept);
  EXPECT_EQ(clusters[1].peaks.size(), ion.size());
  EXPECT_TRUE(isStreamOrdered(clusters[1].peaks));
  EXPECT_NEAR(clusters[1].mzStat.mean, 1443.394, 0.001);

  struct Case {
    std::string what;
    std::vector<Peak> a;
    std::vector<Peak> b;
  };
  Ion twin{500.0};
  twin.mobilityApex = 0.976;  // 3 mobility sds: a mobility pair at one m/z
  Ion later{500.0};
  later.rtApex = 26.0;
  Ion weak{500.015, 0.0};
  weak.height = 60.0;
  std::vector<Case> const apart = {
      {"a mobility pair", peaksOf(Ion{500.0}, 33), peaksOf(twin, 34)},
      {"two elutions of one m/z", peaksOf(Ion{500.0}, 35), peaksOf(later, 36)},
      {"two ions 0.02 apart", peaksOf(Ion{500.0}, 37), peaksOf(Ion{500.02}, 38)},
      {"a weak ion beside a strong one", peaksOf(Ion{500.0, 0.0}, 39), peaksOf(weak, 40)},
  };
  for (Case const& c : apart) {
    std::vector<TimsCluster> two;
    two.push_back(clusterOf(c.a));
    two.push_back(clusterOf(c.b));
    EXPECT_EQ(mergeHalvesOfIons(two, merge(), defaults(), cut), 0u) << c.what;
    EXPECT_EQ(two.size(), 2u) << c.what;
  }

  // Switched off, even halves stay apart.
  std::vector<TimsCluster> halves;
  halves.push_back(clusterOf(below));
  halves.push_back(clusterOf(above));
  HalvesMerge off = merge();
  off.profileMatch = 0.0;
  EXPECT_EQ(mergeHalvesOfIons(halves, off, defaults(), cut), 0u);
}

// An ion wider in m/z than the window leaves its flank in a cluster of its own beyond the
// window; it is merged back where the window grows with the wider cluster's spread, while two
// narrow ions as far apart stay two.
TEST(HalvesMerge, AWideIonsFlankBeyondTheWindowJoinsItsCoreByTheCoresSpread) {
  MzPopulationCut cut;
  double const centre = 1450.0;
  std::vector<Peak> const ion = peaksOf(Ion{centre, 0.03}, 41);
  auto const [core, flank] = halvesAt(ion, centre + 0.06);
  auto const pair = [](std::vector<Peak> const& a, std::vector<Peak> const& b) {
    std::vector<TimsCluster> two;
    two.push_back(clusterOf(a));
    two.push_back(clusterOf(b));
    return two;
  };
  ASSERT_GT(pair(core, flank)[1].mzStat.mean - pair(core, flank)[0].mzStat.mean, 0.03);
  HalvesMerge wide = merge();
  wide.widthReach = 4.0;
  auto bare = pair(core, flank);
  EXPECT_EQ(mergeHalvesOfIons(bare, merge(), defaults(), cut), 0u);
  auto grown = pair(core, flank);
  EXPECT_EQ(mergeHalvesOfIons(grown, wide, defaults(), cut), 1u);
  ASSERT_EQ(grown.size(), 1u);
  EXPECT_EQ(grown[0].peaks.size(), ion.size());

  auto narrow = pair(peaksOf(Ion{centre, 0.008}, 42), peaksOf(Ion{centre + 0.07, 0.008}, 43));
  EXPECT_EQ(mergeHalvesOfIons(narrow, wide, defaults(), cut), 0u);
  EXPECT_EQ(narrow.size(), 2u);
}

}  // namespace
}  // namespace qarn::algorithm::timsclustering::tc_detail
