// The per-cluster steps of the 3D clustering: the Gaussian weight table against exp, the update
// of a cluster (its states, clamps and convergence), the quality of an aggregate with and
// without the retention-time halves, and the assignment of points to the strongest claim.
#include "clustering_3d_test_support.hpp"

#include <lcms-clustering/detail/tims_clustering_3d/assignment_task.hpp>
#include <lcms-clustering/detail/tims_clustering_3d/cluster_aggregate.hpp>
#include <lcms-clustering/detail/tims_clustering_3d/fast_exp.hpp>
#include <lcms-clustering/detail/tims_clustering_3d/update_cluster_task.hpp>

#include <tbb/parallel_for.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace qarn::algorithm::timsclustering {
namespace {

using clustering_test::clusterAt;
using clustering_test::containerOf;
using clustering_test::Peak3;

TEST(FastExp, TableInsideAndExactExpBeyond) {
  FastExp const e(3.0);
  EXPECT_DOUBLE_EQ(e.scale, 2000.0 / 27.0);
  double const step = 1.0 / e.scale;
  struct Case {
    double d2;
    double expected;
  };
  for (Case const& c : {Case{0, 1.0},
                        Case{0.4 * step, 1.0},                          // below the first step: entry 0
                        Case{-0.5 * step, 1.0},                         // truncation toward zero
                        Case{10.7 * step, std::exp(-0.5 * 10 * step)},  // no interpolation
                        Case{1999.5 * step, std::exp(-0.5 * 1999 * step)},
                        Case{2000 * step, std::exp(-0.5 * 2000 * step)},  // first index beyond: exact
                        Case{27.0 + 1.0, std::exp(-14.0)},
                        Case{-2.0, std::exp(1.0)},
                        Case{1e12, 0.0}}) {
    SCOPED_TRACE(c.d2);
    EXPECT_DOUBLE_EQ(e(c.d2), c.expected);
  }
  EXPECT_TRUE(std::isnan(e(std::numeric_limits<double>::quiet_NaN())));
  // Inside the table the weight is off by less than one table step of the exponent.
  for (double d2 = 0; d2 < 27.0; d2 += 0.173) EXPECT_NEAR(e(d2), std::exp(-0.5 * d2), 0.51 * step * std::exp(-0.5 * d2));
}

struct UpdateFixture : ::testing::Test {
  Clustering3DParam p;
  FastExp fastExp{3.0};

  Cluster3D updated(BucketContainer const& container, Cluster3D c) {
    std::vector<Cluster3D> list{c};
    UpdateClusterTask const task(list, container, fastExp, p);
    task(tbb::blocked_range<std::size_t>(0, 1));
    return list[0];
  }
};

TEST_F(UpdateFixture, ANewClusterOnlySumsAndBecomesActive) {
  BucketContainer const empty = containerOf({{10, 1.0f, 500.0, 50}});
  Cluster3D const far = clusterAt(1, 100, 1.0f, 600.0, 4, 0.014f, 0.01f, 50, Cluster3D::New);
  Cluster3D const a = updated(empty, far);
  EXPECT_EQ(a.state, Cluster3D::Active);
  EXPECT_EQ(a.sumg, 0);
  EXPECT_EQ(a.sumgy, 0);
  EXPECT_EQ(a.scale1, 0);
  EXPECT_EQ(a.rt, far.rt);

  // A point already claimed far more strongly still counts for a new cluster, not for an active one.
  BucketContainer claimed = containerOf({{10.5f, 1.0f, 500.0, 50}});
  claimed.buckets[0].points[0].maxVal = 1e30f;
  Cluster3D const fresh = updated(claimed, clusterAt(2, 10, 1.0f, 500.0, 4, 0.014f, 0.01f, 50, Cluster3D::New));
  EXPECT_EQ(fresh.sumgy, static_cast<float>(50 * fastExp(0.25 / 16)));
  EXPECT_EQ(fresh.rt, 10.0f);
  Cluster3D const active = updated(claimed, clusterAt(3, 10, 1.0f, 500.0, 4, 0.014f, 0.01f, 50));
  EXPECT_EQ(active.sumgy, 0);
}

TEST_F(UpdateFixture, AnActiveClusterMovesToItsPointsAndConvergesWhenItStops) {
  // One point off the mean: the weighted mean is the point, the spread 0, so every deviation
  // falls to its minimum.
  BucketContainer const c = containerOf({{11, 1.01f, 500.004, 80}});
  Cluster3D const start = clusterAt(1, 10, 1.0f, 500.0, 4, 0.014f, 0.01f);
  Cluster3D const once = updated(c, start);
  EXPECT_EQ(once.state, Cluster3D::Active);  // moved by a quarter of a deviation
  EXPECT_FLOAT_EQ(once.rt, 11.0f);
  EXPECT_FLOAT_EQ(once.mob, 1.01f);
  EXPECT_NEAR(once.mz, 500.004, 1e-9);
  EXPECT_EQ(once.sdRt, static_cast<float>(p.minRtSd));
  EXPECT_EQ(once.sdMob, static_cast<float>(p.minMobSd));
  EXPECT_EQ(once.sdMz, static_cast<float>(p.minMzSd));
  EXPECT_EQ(once.invVarRt, inverseVariance(once.sdRt));
  double const k = gaussianNorm(once.sdRt, once.sdMob, once.sdMz);
  EXPECT_EQ(once.scale1, static_cast<float>(static_cast<double>(once.sumgy) * k));
  EXPECT_EQ(once.scale2, static_cast<float>(std::pow(static_cast<double>(once.sumgy), p.sumgyPow) * k));
  Cluster3D const twice = updated(c, once);
  EXPECT_EQ(twice.state, Cluster3D::Converged);
}

TEST_F(UpdateFixture, TheMzDeviationStaysWithinItsBoundsAndAStarvedClusterConverges) {
  p.maxMzSd = 0.0075;
  BucketContainer const wide = containerOf({{10, 1.0f, 499.98, 100}, {10, 1.0f, 500.02, 100}});
  Cluster3D const c = updated(wide, clusterAt(1, 10, 1.0f, 500.0, 4, 0.014f, 0.01f));
  EXPECT_EQ(c.sdMz, static_cast<float>(p.maxMzSd));
  EXPECT_EQ(c.sdRt, static_cast<float>(p.minRtSd));  // no spread in rt: the minimum

  // Every point claimed more strongly: mean and deviations stay, and the cluster converges.
  BucketContainer claimed = containerOf({{10, 1.0f, 500.0, 100}});
  claimed.buckets[0].points[0].maxVal = 1e30f;
  Cluster3D const start = clusterAt(2, 10.5f, 1.0f, 500.0, 4, 0.014f, 0.01f);
  Cluster3D const starved = updated(claimed, start);
  EXPECT_EQ(starved.state, Cluster3D::Converged);
  EXPECT_EQ(starved.rt, start.rt);
  EXPECT_EQ(starved.sdRt, start.sdRt);
  EXPECT_EQ(starved.sumgy, 0);
}

TEST_F(UpdateFixture, AParallelUpdateEqualsTheSerialOne) {
  std::vector<Peak3> peaks;
  for (int i = 0; i < 200; ++i)
    peaks.push_back({static_cast<float>(i % 20), 1.0f + 0.001f * static_cast<float>(i % 7), 500.0 + 0.001 * (i % 13),
                     static_cast<float>(10 + i)});
  BucketContainer const c = containerOf(peaks);
  std::vector<Cluster3D> serial, parallel;
  for (unsigned long i = 0; i < 64; ++i)
    serial.push_back(clusterAt(i, static_cast<float>(i % 20), 1.002f, 500.0 + 0.0002 * static_cast<double>(i), 4,
                               0.014f, 0.01f));
  parallel = serial;
  UpdateClusterTask(serial, c, fastExp, p)(tbb::blocked_range<std::size_t>(0, serial.size()));
  tbb::parallel_for(tbb::blocked_range<std::size_t>(0, parallel.size(), 1), UpdateClusterTask(parallel, c, fastExp, p));
  for (std::size_t i = 0; i < serial.size(); ++i) {
    EXPECT_EQ(serial[i].rt, parallel[i].rt);
    EXPECT_EQ(serial[i].mz, parallel[i].mz);
    EXPECT_EQ(serial[i].sdMob, parallel[i].sdMob);
    EXPECT_EQ(serial[i].scale2, parallel[i].scale2);
  }
}

TEST(ClusterAggregate, QualityWithAndWithoutTheRetentionTimeHalves) {
  // A peak at the mean and two behind it in rt, one on either side in mobility and m/z: all of
  // the residual lies on one rt side, half of it on each mobility and m/z side.
  std::vector<Peak3> const peaks{{10, 1.0f, 500.0, 1000}, {12, 1.01f, 500.005, 1000}, {12, 0.99f, 499.995, 1000}};
  BucketContainer const container = containerOf(peaks);
  FastExp const fastExp(3.0);
  Cluster3D const c = clusterAt(1, 10, 1.0f, 500.0, 2, 0.01f, 0.007f, 2500);
  Clustering3DParam p;
  ClusterAggregate const withRt(c, container, fastExp, p);
  p.useRtForQuality = false;
  ClusterAggregate const withoutRt(c, container, fastExp, p);
  EXPECT_NEAR(withoutRt.quality, 2 * withRt.quality, 1e-4 * withRt.quality);
  EXPECT_EQ(withRt.sumg, withoutRt.sumg);
  EXPECT_EQ(withRt.clusterIds, std::vector<unsigned long>{1});
  EXPECT_EQ(withRt.lastQualitySumgy, 2500);

  // Bounding box 1.7 deviations, reach min(3.5, 20 / sumg) deviations, valid by sumg and quality.
  EXPECT_FLOAT_EQ(withRt.boundingBox.rt0, 10 - 1.7f * 2);
  EXPECT_DOUBLE_EQ(withRt.boundingBox.mz1, 500.0 + 1.7 * static_cast<double>(0.007f));
  double const f = std::min(3.5, 20.0 / static_cast<double>(withRt.sumg));
  EXPECT_FLOAT_EQ(withRt.maxDeltaRt, static_cast<float>(2 * f));
  EXPECT_EQ(withRt.isValid, withRt.sumg >= p.minSumg && withRt.quality >= p.minQuality);
  EXPECT_FALSE(withRt.isValid);  // sumg below 10 with three peaks
}

TEST(AssignmentTask, TheStrongestClaimWinsAndTiesStayWithTheFirstCluster) {
  BucketContainer container = containerOf({{10, 1.0f, 500.0, 10}, {10, 1.0f, 500.01, 10}, {30, 1.0f, 700.0, 10}});
  ASSERT_EQ(container.buckets.size(), 2u);
  Clustering3DParam const p;
  FastExp const fastExp(3.0);
  Cluster3D a = clusterAt(1, 10, 1.0f, 500.0, 4, 0.014f, 0.01f, 100);
  Cluster3D b = a;  // the same claim
  Cluster3D strong = clusterAt(3, 10, 1.0f, 500.01, 4, 0.014f, 0.01f, 150);
  a.aggregateIndex = 7;
  b.aggregateIndex = 8;
  strong.aggregateIndex = 9;
  ClusterIndex index;
  index[container.buckets[0].key] = {&a, &b};
  container.buckets[1].aggregateIds = {5};  // no index entry: the id it had stays
  AssignmentTask(container, index, p, fastExp)(tbb::blocked_range<std::size_t>(0, 2));
  EXPECT_THAT(container.buckets[0].aggregateIds, ::testing::ElementsAre(7, 7));
  EXPECT_EQ(container.buckets[1].points[0].maxVal, 0);
  EXPECT_THAT(container.buckets[1].aggregateIds, ::testing::ElementsAre(5));

  index[container.buckets[0].key] = {&a, &b, &strong};
  container.buckets[0].aggregateIds.clear();
  AssignmentTask(container, index, p, fastExp)(tbb::blocked_range<std::size_t>(0, 1));
  // The first point: 100 * K against 150 * K * exp(-1/2) of the stronger cluster one deviation away.
  EXPECT_THAT(container.buckets[0].aggregateIds, ::testing::ElementsAre(7, 9));
  EXPECT_EQ(container.buckets[0].points[1].maxVal, strong.scale1);

  // Outside scaleSdWide deviations nobody claims a point.
  Cluster3D farAway = clusterAt(4, 30, 1.0f, 700.0 + 0.031, 4, 0.014f, 0.01f, 100);
  farAway.aggregateIndex = 1;
  index[container.buckets[1].key] = {&farAway};
  container.buckets[1].aggregateIds.clear();
  AssignmentTask(container, index, p, fastExp)(tbb::blocked_range<std::size_t>(1, 2));
  EXPECT_THAT(container.buckets[1].aggregateIds, ::testing::ElementsAre(static_cast<unsigned long>(-1)));
}

}  // namespace
}  // namespace qarn::algorithm::timsclustering
