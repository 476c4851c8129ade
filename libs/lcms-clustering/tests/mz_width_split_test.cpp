// The split of closed clusters wider in m/z than one ion, on batches of generated clusters.
#include <lcms-clustering/detail/mz_width_split.hpp>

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

/// One ion's m/z standard deviation over its m/z (8.5 mDa at m/z 1000).
constexpr double kRelativeSd = 8.5e-6;

/// One ion: a Gaussian elution over frames and mobility, its profile points spread in m/z by a
/// Gaussian of kRelativeSd, a share `tailShare` of them by one `tailFactor` times as wide
/// (Box-Muller on a fixed generator, so that every platform draws the same).
struct Ion {
  double mz = 1000.0;
  double height = 1000.0;
  double tailShare = 0.0;
  double tailFactor = 1.0;
  double rtApex = 15.0;
};

std::vector<Peak> peaksOf(Ion const& ion, std::uint32_t seed) {
  GaussianDraws gauss(seed);
  double const sd = kRelativeSd * ion.mz;
  std::vector<Peak> peaks;
  for (int frame = 0; frame < 45; ++frame) {
    for (int scan = 0; scan < 20; ++scan) {
      double const mobility = 1.02 - 0.002 * scan;
      double const dr = (frame - ion.rtApex) / 3.0;
      double const dm = (mobility - 1.0) / 0.006;
      double const intensity = ion.height * std::exp(-0.5 * (dr * dr + dm * dm));
      if (intensity < 20.0) continue;
      for (int point = 0; point < 2; ++point) {
        double const spread = gauss.uniform() < ion.tailShare ? ion.tailFactor * sd : sd;
        peaks.push_back(Peak{static_cast<std::uint32_t>(frame), static_cast<float>(mobility),
                             ion.mz + spread * gauss(), static_cast<float>(intensity)});
      }
    }
  }
  return peaks;
}

MzWidthSplit defaults() {
  MzWidthSplit s;
  s.widthFactor = 1.2;
  s.minSeparation = 1.5;
  s.minShare = 0.15;
  s.misfitRatio = 0.7;
  s.profileShift = 1.5;
  s.minPeaks = 50;
  s.minClusters = 30;
  s.minPiecePeaks = 20;
  return s;
}

/// `single` clusters of one ion each (m/z 400 to 1200) and then `last`.
std::vector<TimsCluster> batchOf(std::size_t single, std::vector<Peak> const& last) {
  std::vector<TimsCluster> batch;
  for (std::size_t k = 0; k < single; ++k)
    batch.push_back(clusterOf(peaksOf(Ion{400.0 + 20.0 * static_cast<double>(k)}, 100 + static_cast<std::uint32_t>(k))));
  batch.push_back(clusterOf(last));
  return batch;
}

TEST(MzWidthSplit, CutsOnlyAClusterThatTwoIonsOfOneIonsWidthExplain) {
  double const sd = kRelativeSd * 1000.0;
  Ion const apart{1000.0 + 3.0 * sd};
  Ion const close{1000.0 + 2.0 * sd};
  Ion weakApart = apart;
  weakApart.height = 250.0;
  Ion apartLater = apart;  // eluting 5 elution sds later
  apartLater.rtApex = 30.0;
  struct Case {
    std::string what;
    std::vector<Peak> peaks;
    std::size_t single;
    bool split;
  };
  std::vector<Case> const cases = {
      {"two co-eluting ions 3 sds apart, 1:1", peaksOf(Ion{}, 1) + peaksOf(apart, 2), 40, true},
      {"two co-eluting ions 3 sds apart, 1:4", peaksOf(Ion{}, 3) + peaksOf(weakApart, 4), 40, true},
      {"two co-eluting ions 3.5 sds apart, 4:1", peaksOf(Ion{1000.0, 1000.0}, 5) +
                                                    peaksOf(Ion{1000.0 + 3.5 * sd, 250.0}, 6), 40, true},
      // Two equal ions 2 sds apart have the shape of one ion 1.4 times as wide as the typical one
      // (their mixture is nearly Gaussian): what the raw peaks show cannot tell them apart.
      {"two co-eluting ions 2 sds apart, 1:1", peaksOf(Ion{}, 15) + peaksOf(close, 16), 40, false},
      {"one ion of the typical width", peaksOf(Ion{}, 7), 40, false},
      {"one ion with a heavy tail", peaksOf(Ion{1000.0, 1000.0, 0.3, 3.0}, 8), 40, false},
      // Raw peaks of an intense ion spread wider than the batch's typical ones: one Gaussian of
      // its own width explains it, however much two of the typical width fit.
      {"one ion 1.5 times the typical width", peaksOf(Ion{1000.0, 1000.0, 1.0, 1.5}, 13), 40, false},
      {"one ion 1.3 times the typical width", peaksOf(Ion{1000.0, 4000.0, 1.0, 1.3}, 14), 40, false},
      {"two ions 3 sds apart eluting one after the other", peaksOf(Ion{}, 11) + peaksOf(apartLater, 12), 40, false},
      {"two ions 3 sds apart in a batch too small to measure one ion's width",
       peaksOf(Ion{}, 9) + peaksOf(apart, 10), 10, false},
  };
  MzWidthCut cut;
  std::vector<double> spreads;
  std::vector<double> cuts;
  for (Case const& c : cases) {
    std::vector<TimsCluster> batch = batchOf(c.single, c.peaks);
    std::int64_t const id = batch.back().id;
    std::size_t const n = batch.size();
    std::size_t made = 0;
    std::vector<TimsCluster> out = splitWideClusters(batch, defaults(), cut, spreads, cuts, made);
    MzWidthCut::Fit const& fit = cut.fit();
    std::string const why = c.what + ": means " + std::to_string(fit.mean1) + " " + std::to_string(fit.mean2) +
                            " share " + std::to_string(fit.share1) + " misfit " + std::to_string(fit.misfitOne) +
                            " " + std::to_string(fit.misfitTwo) + " kurtosis " + std::to_string(fit.kurtosis);
    ASSERT_EQ(out.size(), c.split ? n + 1 : n) << why;
    EXPECT_EQ(made, out.size() - n) << why;
    if (!c.split) continue;
    // The two pieces replace the cluster, lower m/z first, both children of it.
    TimsCluster const& lower = out[n - 1];
    TimsCluster const& upper = out[n];
    EXPECT_LT(lower.mzStat.mean, upper.mzStat.mean) << why;
    EXPECT_LT(lower.mzObservedMax, upper.mzObservedMin) << why;
    EXPECT_EQ(lower.parentId, id) << why;
    EXPECT_EQ(upper.parentId, id) << why;
    EXPECT_LT(lower.id, upper.id) << why;
    EXPECT_EQ(lower.peaks.size() + upper.peaks.size(), c.peaks.size()) << why;
    // The cut lies between the two ions.
    EXPECT_GT(lower.mzObservedMax, 1000.0) << why;
    EXPECT_LT(lower.mzObservedMax, 1000.0 + 3.5 * sd) << why;
  }
}

TEST(MzWidthSplit, SwitchAndLimits) {
  double const sd = kRelativeSd * 1000.0;
  std::vector<Peak> const two = peaksOf(Ion{}, 1) + peaksOf(Ion{1000.0 + 3.0 * sd}, 2);
  MzWidthCut cut;
  std::vector<double> spreads;
  std::vector<double> cuts;
  std::size_t made = 0;
  MzWidthSplit off = defaults();
  off.widthFactor = 0.0;
  std::vector<TimsCluster> batch = batchOf(40, two);
  EXPECT_EQ(splitWideClusters(batch, off, cut, spreads, cuts, made).size(), 41u);
  // Pieces that would hold fewer peaks than a cluster must keep the cluster whole.
  MzWidthSplit large = defaults();
  large.minPiecePeaks = two.size() / 2 + 1;
  batch = batchOf(40, two);
  EXPECT_EQ(splitWideClusters(batch, large, cut, spreads, cuts, made).size(), 41u);
  EXPECT_EQ(made, 0u);
  // One ion's width needs clusters of minPeaks peaks: with none, nothing is measured.
  MzWidthSplit few = defaults();
  few.minPeaks = two.size() + 1;
  batch = batchOf(40, two);
  EXPECT_EQ(typicalRelativeMzWidth(batch, few, spreads), 0.0);
  EXPECT_NEAR(typicalRelativeMzWidth(batch, defaults(), spreads), kRelativeSd, 0.05 * kRelativeSd);
  // Two ions eluting one after the other keep one cluster only by the profile limit.
  Ion later{1000.0 + 3.0 * sd};
  later.rtApex = 30.0;
  MzWidthSplit anyProfile = defaults();
  anyProfile.profileShift = 0.0;
  batch = batchOf(40, peaksOf(Ion{}, 11) + peaksOf(later, 12));
  EXPECT_EQ(splitWideClusters(batch, anyProfile, cut, spreads, cuts, made).size(), 42u);
  EXPECT_EQ(made, 1u);
  std::vector<TimsCluster> empty;
  EXPECT_EQ(splitWideClusters(empty, defaults(), cut, spreads, cuts, made).size(), 0u);
}

}  // namespace
}  // namespace qarn::algorithm::timsclustering::tc_detail
