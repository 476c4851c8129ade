// Deghosting: the ghost factors by m/z offset, the cells a source explains in a candidate (each
// counted once), the removal of ghosts with their raw-peak records, and cancellation in both
// passes (the second one must not leave half-moved containers behind).
#include <cluster-deisotoping/cancel_requested.hpp>
#include <cluster-deisotoping/raster/biggest_first_order.hpp>
#include <cluster-deisotoping/raster/deghost_info.hpp>
#include <cluster-deisotoping/raster/deghosting.hpp>
#include <cluster-deisotoping/raster/raster_container.hpp>
#include <cluster-deisotoping/store/flat_cluster_container.hpp>

#include "parameter_test_support.hpp"
#include "raster_cluster_test_support.hpp"
#include "rasterize_test_support.hpp"

#include <opencv2/core.hpp>

#include <oneapi/tbb/task_arena.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <memory>
#include <random>
#include <utility>
#include <vector>

namespace qarn::algorithm::cluster_deisotoping {
namespace {

using test::ClusterSpec;
using test::RasterClusterFixture;
using test::Rows;

TEST(GetDeghostingFactor, TheRowOfTheOffsetTimesTheMultiplierCappedAt08) {
  struct Case {
    double offset;
    float multiplier;
    float factor;
  };
  for (Case const c : {Case{1.0001, 1, 0.011f}, Case{1.0, 1, 0.016f}, Case{0.5001, 1, 0.016f}, Case{0.5, 1, 0.028f},
                       Case{0.1001, 1, 0.028f}, Case{0.1, 1, 0.6f}, Case{0.05, 1, 0.6f}, Case{0.0, 1, 0.3f},
                       Case{-0.1399, 1, 0.3f}, Case{-0.14, 1, 0.003f}, Case{-0.9999, 1, 0.003f}, Case{-1.0, 1, 0.0008f},
                       Case{-7.0, 1, 0.0008f}, Case{0.05, 2, 0.8f}, Case{0.0, 2, 0.6f}, Case{0.05, 0.5f, 0.3f}}) {
    EXPECT_FLOAT_EQ(getDeghostingFactor(c.offset, c.multiplier), c.factor) << c.offset << " x " << c.multiplier;
  }
}

/// Clusters on the test raster, in 16-bit form in a pool.
struct Clusters : RasterClusterFixture {
  /// A cluster of one row of intensities starting at mobility cell `column`.
  RasterCluster at(std::vector<float> const& row, double mz, std::uint64_t column, std::uint64_t sequence = 0,
                   std::uint64_t rtOffset = 0) const {
    ClusterSpec spec;
    spec.intensity = {row};
    spec.mzCenter = mz;
    spec.mobOffset = column;
    spec.rtOffset = rtOffset;
    spec.sequenceNumber = sequence;
    return pooled(spec);
  }
};

std::shared_ptr<MemoryAllocator> maskPool() { return std::make_shared<MemoryPool>(); }

TEST(DeghostInfo, ACandidateAboveTheSourceIsExplainedBelowItIsNot) {
  Clusters f;
  RasterCluster const source = f.at({100, 100}, 500.0, 3);
  RasterCluster const above = f.at({50, 50}, 500.05, 3);
  RasterCluster const below = f.at({50, 50}, 499.95, 3);
  auto const pool = maskPool();

  DeghostInfo up(&above);
  up.update(&source, getDeghostingFactor(0.05, 1.0f), pool);
  EXPECT_TRUE(up.isGhost);
  EXPECT_NEAR(up.ghostIntensity, 100.0, 1e-3);
  EXPECT_NEAR(up.halfIntensity, 50.0, 1e-3);
  EXPECT_EQ(cv::countNonZero(up.maskImage.mat), 0);

  // 0.3 x 100 does not exceed 50: nothing explained.
  DeghostInfo down(&below);
  down.update(&source, getDeghostingFactor(-0.05, 1.0f), pool);
  EXPECT_FALSE(down.isGhost);
  EXPECT_EQ(down.ghostIntensity, 0.0);
  EXPECT_EQ(cv::countNonZero(down.maskImage.mat), 2);

  // The source leaves itself alone (no mask is even made).
  DeghostInfo self(&source);
  self.update(&source, 0.8f, pool);
  EXPECT_EQ(self.ghostIntensity, 0.0);
  EXPECT_TRUE(self.maskImage.mat.empty());
}

TEST(DeghostInfo, ACellExplainedByTwoSourcesCountsOnceAndExactlyHalfIsNoGhost) {
  Clusters f;
  // Candidate of total 200 over columns 3 to 6; source one covers columns 3 and 4, source two
  // column 4 again. Counted once the explained intensity is 100, which is not above half.
  RasterCluster const candidate = f.at({50, 50, 50, 50}, 500.05, 3);
  RasterCluster const one = f.at({100, 100}, 500.0, 3);
  RasterCluster const two = f.at({100}, 500.0, 4);
  auto const pool = maskPool();
  DeghostInfo info(&candidate);
  info.update(&one, 0.6f, pool);
  info.update(&two, 0.6f, pool);
  EXPECT_NEAR(info.ghostIntensity, 100.0, 1e-3);
  EXPECT_FALSE(info.isGhost);
  // A third source explaining another cell tips it over.
  RasterCluster const three = f.at({100}, 500.0, 6);
  info.update(&three, 0.6f, pool);
  EXPECT_TRUE(info.isGhost);
}

TEST(DeghostInfo, ClustersWithoutCommonCellsOrWithoutIntensityAreNeverGhosts) {
  Clusters f;
  auto const pool = maskPool();
  RasterCluster const source = f.at({100, 100}, 500.0, 3);
  // Touching in mobility (columns 5, 6 against 3, 4): no common cell.
  RasterCluster const beside = f.at({10, 10}, 500.05, 5);
  DeghostInfo b(&beside);
  b.update(&source, 0.6f, pool);
  EXPECT_EQ(b.ghostIntensity, 0.0);
  EXPECT_FALSE(b.isGhost);

  // All codes 0 (scale 0): every cell counts as explained, but adds nothing, and 0 > 0 fails.
  RasterCluster const dark = f.at({0, 0}, 500.05, 3);
  DeghostInfo d(&dark);
  d.update(&source, 0.6f, pool);
  EXPECT_EQ(d.ghostIntensity, 0.0);
  EXPECT_FALSE(d.isGhost);
}

TEST(DeghostInfo, FloatClustersAreRefused) {
  Clusters f;
  ClusterSpec spec;
  spec.intensity = {{1, 2}};
  RasterCluster const floating = f.cluster(spec);
  RasterCluster const pooled = f.at({100, 100}, 500.0, 0);
  DeghostInfo info(&floating);
  EXPECT_EQ(test::messageOf<std::logic_error>([&] { info.update(&pooled, 0.6f, maskPool()); }),
            "wrong image type in getIntensIntType");
  DeghostInfo other(&pooled);
  EXPECT_EQ(test::messageOf<std::logic_error>([&] { other.update(&floating, 0.6f, maskPool()); }),
            "wrong image type in getIntensIntType");
}

/// A container of the clusters (in this order) and a flat store whose record i holds one peak of
/// intensity i.
struct Containers {
  std::shared_ptr<RasterContainer> container = std::make_shared<RasterContainer>();
  std::shared_ptr<FlatClusterContainer> flat = std::make_shared<FlatClusterContainer>();

  void add(RasterCluster&& cluster) {
    StoreTable peaks;
    peaks.push_back(StoreTable::row_type(1.0f, 1.0f, 500.0, static_cast<float>(flat->size())));
    flat->append(peaks);
    container->store(std::move(cluster));
  }
  std::vector<double> mzOrder() const {
    std::vector<double> mz;
    for (RasterCluster const* c : container->clusters()) mz.push_back(c->getMzCentroid());
    return mz;
  }
  std::vector<float> records() const {
    std::vector<float> numbers;
    for (std::size_t i = 0; i < flat->size(); ++i) {
      PackedRange<float> rt, mob, intensity;
      PackedRange<double> mz;
      flat->getRanges(i, rt, mob, mz, intensity);
      numbers.push_back(intensity[0]);
    }
    return numbers;
  }
};

TEST(Deghosting, RemovesGhostsAboveKeepsNeighboursBelowAndTheFlatRecordsFollowTheSurvivors) {
  Clusters f;
  Containers run;
  run.add(f.at({50, 50}, 499.95, 3, 1));   // below the source: stays
  run.add(f.at({50, 50}, 500.05, 3, 2));   // above: ghost
  run.add(f.at({100, 100}, 500.0, 3, 3));  // the source
  run.add(f.at({50, 50}, 502.5, 3, 4));    // beyond the reach of 2: stays
  run.add(f.at({50, 50}, 500.05, 7, 5));   // elsewhere in mobility: stays
  auto const oldContainer = run.container;
  auto const oldFlat = run.flat;
  deghosting(run.container, run.flat, 1.0f, nullptr);
  EXPECT_NE(run.container, oldContainer);
  EXPECT_NE(run.flat, oldFlat);
  EXPECT_EQ(run.mzOrder(), (std::vector<double>{499.95, 500.0, 502.5, 500.05}));
  EXPECT_EQ(run.records(), (std::vector<float>{0, 2, 3, 4}));
  // The old containers gave everything up.
  EXPECT_EQ(std::count(oldContainer->clusters().begin(), oldContainer->clusters().end(), nullptr), 5);
  EXPECT_TRUE(oldContainer->pool()->blocks().empty());
}

TEST(Deghosting, WithoutAFlatStoreTheSurvivorsStayInTheirContainerAndPool) {
  // The same survivors in the same order as with the records; the container, its pool and the
  // surviving cluster objects are the old ones, the ghost's memory went back to the pool.
  for (int const threads : {1, 8}) {
    Clusters f;
    Containers run;
    run.add(f.at({50, 50}, 499.95, 3, 1));
    run.add(f.at({50, 50}, 500.05, 3, 2));  // ghost
    run.add(f.at({100, 100}, 500.0, 3, 3));
    run.add(f.at({50, 50}, 502.5, 3, 4));
    run.flat.reset();
    auto const container = run.container;
    auto const pool = container->pool();
    std::vector<RasterCluster const*> const survivors{(*container)[0], (*container)[2], (*container)[3]};
    std::size_t live = 0;
    for (MemoryPool::BlockInfo const& block : pool->blocks()) live += block.liveCount;
    tbb::task_arena(threads).execute([&] { deghosting(run.container, run.flat, 1.0f, nullptr); });
    EXPECT_EQ(run.container, container) << threads << " threads";
    EXPECT_EQ(run.container->pool(), pool);
    EXPECT_FALSE(run.flat);
    EXPECT_EQ(run.mzOrder(), (std::vector<double>{499.95, 500.0, 502.5}));
    std::vector<RasterCluster const*> after(run.container->clusters().begin(), run.container->clusters().end());
    std::sort(after.begin(), after.end());
    std::vector<RasterCluster const*> expected = survivors;
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(after, expected);
    std::size_t liveAfter = 0;
    for (MemoryPool::BlockInfo const& block : pool->blocks()) liveAfter += block.liveCount;
    EXPECT_LT(liveAfter, live) << "the ghost and its images went back to the pool";
  }
}

TEST(Deghosting, AWeakClusterWithItsApexAwayFromTheSourcesIsAnIonOfItsOwn) {
  Clusters f;
  Containers run;
  // The source over columns 3 to 11, apex at column 5; 0.3 above it three clusters of which the
  // source explains every cell (0.028 x the source's value exceeds theirs everywhere).
  run.add(f.at({1000, 4000, 10000, 10000, 10000, 10000, 10000, 4000, 1000}, 500.0, 3, 1));
  run.add(f.at({10, 40, 100, 100, 100, 100, 100, 40, 10}, 500.3, 3, 2));  // apex column 5: a ghost
  run.add(f.at({10, 20, 50, 60, 80, 100, 250, 60, 10}, 500.3, 3, 3));     // apex column 9: its own ion
  run.add(f.at({10, 20, 50, 100, 250, 100, 100, 60, 10}, 500.3, 3, 4));   // apex column 7, two cells away: a ghost
  deghosting(run.container, run.flat, 1.0f, nullptr);
  EXPECT_EQ(run.records(), (std::vector<float>{0, 2}));
}

TEST(Deghosting, AClusterWithAnIsotopePartnerOfItsOwnIsAnIonBesideTheSourceNotItsGhost) {
  // A strong ion at 500.0 and, 0.07 above it in the same cells, the second isotope of a weak
  // charge-2 ion whose first isotope lies half a spacing below (499.5683), where nothing explains
  // it: the weak ion keeps both peaks. When the strong ion has an isotope 0.07 below that first
  // peak (499.4983), the two weak clusters are the copies of the strong ion's two isotopes: ghosts.
  std::vector<float> const strong{1000, 4000, 10000, 4000, 1000};
  for (bool const copies : {false, true}) {
    Clusters f;
    Containers run;
    run.add(f.at(strong, 500.0, 3, 1));
    run.add(f.at({10, 40, 100, 40, 10}, 500.07, 3, 2));
    run.add(f.at({5, 20, 50, 20, 5}, 499.5683, 3, 3));
    if (copies) run.add(f.at(strong, 499.4983, 3, 4));
    deghosting(run.container, run.flat, 1.0f, nullptr);
    std::vector<float> const expected = copies ? std::vector<float>{0, 3} : std::vector<float>{0, 1, 2};
    EXPECT_EQ(run.records(), expected) << (copies ? "copies of both isotopes" : "a weak ion of its own");
  }
}

TEST(Deghosting, AnIsotopePartnerShowsAPatternToEverySourceButItself) {
  // A tiny cluster T one charge-4 step above X, whose pattern X shows it to have: no ghost of Y,
  // a strong cluster 1.75 below T that reaches both. X explains T (0.028 x 1000 > 10) once T's
  // only partner is X itself. With a second partner X2 (a step above T), T keeps a pattern of its
  // own for X too and stays.
  double const step = 1.0033548 / 4;
  double const t = 501.75;
  for (bool const second : {false, true}) {
    for (int const threads : {1, 8}) {
      Clusters f;
      Containers run;
      run.add(f.at({1000, 4000, 10000, 4000, 1000}, t - 1.75, 3, 1));  // Y
      run.add(f.at({100, 400, 1000, 400, 100}, t - step, 3, 2));       // X
      run.add(f.at({1, 4, 10, 4, 1}, t, 3, 3));                        // T
      if (second) run.add(f.at({90, 360, 900, 360, 90}, t + step, 3, 4));  // X2
      tbb::task_arena(threads).execute([&] { deghosting(run.container, run.flat, 1.0f, nullptr); });
      std::vector<float> const expected = second ? std::vector<float>{0, 1, 2, 3} : std::vector<float>{0, 1};
      EXPECT_EQ(run.records(), expected) << (second ? "two partners" : "X the only partner") << ", " << threads
                                         << " threads";
    }
  }
}

TEST(Deghosting, AClusterThatBecameAGhostExplainsNothingWhenItsTurnComes) {
  Clusters f;
  Containers run;
  run.add(f.at({100, 100}, 500.0, 0, 1));       // A, columns 0-1
  run.add(f.at({50, 50, 50}, 500.05, 0, 2));    // B, ghost of A (100 of 150 explained)
  run.add(f.at({20, 10}, 500.1, 2, 3));         // C, would be B's ghost (20 of 30) but not A's
  deghosting(run.container, run.flat, 1.0f, nullptr);
  EXPECT_EQ(run.mzOrder(), (std::vector<double>{500.0, 500.1}));
  EXPECT_EQ(run.records(), (std::vector<float>{0, 2}));
}

TEST(Deghosting, EqualApexIntensitiesAreProcessedBySequenceNumber) {
  // P and Q share their apex intensity (100), at neighbouring columns. P explains Q's thirteen
  // faint cells (0.6 x 100 > 10: 130 of 230) but not Q's apex; Q alone would explain R (6 of 6),
  // whose apex lies at Q's. Processed first, P makes Q a ghost that then explains nothing, and R
  // stays (P explains only 1 of its 6); processed after Q, it comes too late for R.
  std::vector<float> q(13, 10.0f);
  q.insert(q.begin(), 100.0f);
  for (std::uint64_t pSequence : {1u, 9u}) {
    Clusters f;
    Containers run;
    run.add(f.at(std::vector<float>(13, 100.0f), 500.0, 1, pSequence));
    run.add(f.at(q, 500.05, 0, 5));
    run.add(f.at({5, 1}, 500.1, 0, 20));
    deghosting(run.container, run.flat, 1.0f, nullptr);
    std::vector<double> const expected =
        pSequence == 1 ? std::vector<double>{500.0, 500.1} : std::vector<double>{500.0};
    EXPECT_EQ(run.mzOrder(), expected) << "P's sequence number " << pSequence;
  }
}

TEST(Deghosting, AnEmptyContainerGivesNewEmptyContainersAndNoFlatStoreStaysNone) {
  Containers run;
  auto const old = run.container;
  deghosting(run.container, run.flat, 1.0f, nullptr);
  ASSERT_TRUE(run.container);
  EXPECT_NE(run.container, old);
  EXPECT_EQ(run.container->size(), 0u);
  ASSERT_TRUE(run.flat);
  EXPECT_EQ(run.flat->size(), 0u);

  Clusters f;
  auto container = std::make_shared<RasterContainer>();
  container->store(f.at({100}, 500.0, 0));
  std::shared_ptr<FlatClusterContainer> none;
  deghosting(container, none, 1.0f, nullptr);
  EXPECT_EQ(container->size(), 1u);
  EXPECT_FALSE(none);

  std::shared_ptr<RasterContainer> missing;
  EXPECT_EQ(test::messageOf<std::logic_error>([&] { deghosting(missing, none, 1.0f, nullptr); }),
            "in deghosting: nullptr");
}

/// The survivors (m/z order and records) of deghosting a dense random run on `threads` threads;
/// `survivorBoxes`, when given, gets what deghosting hands on before the survivors move, and
/// `sortedBoxes` the boxes of the survivors afterwards in the order of the sorted container.
std::pair<std::vector<double>, std::vector<float>> deghostDenseRun(int threads,
                                                                   std::vector<BgBox3D>* survivorBoxes = nullptr,
                                                                   std::vector<BgBox3D>* sortedBoxes = nullptr) {
  Clusters f;
  Containers run;
  std::mt19937 random(11);
  std::uniform_real_distribution<double> mz(500.0, 530.0);
  std::uniform_int_distribution<int> column(0, 30), offset(0, 10), width(1, 6), intensity(1, 400);
  for (std::uint64_t k = 0; k < 600; ++k) {
    std::vector<float> row(static_cast<std::size_t>(width(random)));
    for (float& v : row) v = static_cast<float>(intensity(random));
    double const at = mz(random);
    auto const c = static_cast<std::uint64_t>(column(random));
    auto const rt = static_cast<std::uint64_t>(offset(random));
    run.add(f.at(row, at, c, k, rt));
    if (k % 3 == 0) {
      // A ghost of the cluster, and a ghost of that ghost which only the ghost explains: it
      // stays when the cluster comes first (as it must) and goes when the ghost does.
      for (float& v : row) v *= 0.4f;
      run.add(f.at(row, at + 0.05, c, k + 10000, rt));
      for (float& v : row) v *= 0.4f;
      run.add(f.at(row, at + 0.12, c, k + 20000, rt));
    }
  }
  std::size_t const before = run.container->size();
  SurvivorBoxes hand;
  if (survivorBoxes != nullptr) hand = [survivorBoxes](std::vector<BgBox3D> boxes) { *survivorBoxes = std::move(boxes); };
  tbb::task_arena(threads).execute([&] { deghosting(run.container, run.flat, 1.0f, nullptr, hand); });
  EXPECT_LT(run.container->size(), before) << "the run has ghosts";
  if (sortedBoxes != nullptr) {
    std::vector<RasterCluster const*> const survivors(run.container->clusters().begin(), run.container->clusters().end());
    for (std::size_t i : biggestFirstOrder(survivors))
      sortedBoxes->push_back(survivors[i]->getBoundingBox(false, false).box3d());
  }
  return {run.mzOrder(), run.records()};
}

TEST(Deghosting, OnSeveralThreadsTheSameClustersAreGhostsAsOnOne) {
  // One thread marks source after source; several work on groups of clusters that reach each
  // other. Chains of overlapping clusters and ghosts of ghosts make the result depend on the
  // order within a group.
  auto const serial = deghostDenseRun(1);
  for (int threads : {2, 8}) {
    auto const parallel = deghostDenseRun(threads);
    EXPECT_EQ(parallel.first, serial.first) << threads << " threads";
    EXPECT_EQ(parallel.second, serial.second) << threads << " threads";
  }
}

TEST(Deghosting, HandsOnTheBoxesOfTheSurvivorsInTheOrderOfTheSortedContainer) {
  for (int threads : {1, 8}) {
    std::vector<BgBox3D> handed;
    std::vector<BgBox3D> sorted;
    deghostDenseRun(threads, &handed, &sorted);
    auto const corners = [](std::vector<BgBox3D> const& boxes) {
      std::vector<std::array<double, 6>> out;
      for (BgBox3D const& b : boxes)
        out.push_back({b.min_corner().get<0>(), b.min_corner().get<1>(), b.min_corner().get<2>(), b.max_corner().get<0>(),
                       b.max_corner().get<1>(), b.max_corner().get<2>()});
      return out;
    };
    EXPECT_FALSE(sorted.empty());
    EXPECT_EQ(corners(handed), corners(sorted)) << threads << " threads";
  }
}

/// Five clusters, the second a ghost of the first.
Containers fiveClusters(Clusters const& f) {
  Containers run;
  run.add(f.at({100, 100}, 500.0, 0, 1));
  run.add(f.at({50, 50}, 500.05, 0, 2));
  run.add(f.at({100}, 600.0, 4, 3));
  run.add(f.at({100}, 700.0, 8, 4));
  run.add(f.at({100}, 800.0, 12, 5));
  return run;
}

TEST(Deghosting, CancellationWhileMarkingLeavesBothContainersAsTheyWere) {
  Clusters f;
  Containers run = fiveClusters(f);
  auto const container = run.container;
  auto const flat = run.flat;
  std::vector<std::string> const before = test::describe(*container);
  test::ProgressCallback const callback(1);
  EXPECT_THROW(deghosting(run.container, run.flat, 1.0f, &callback), CancelRequested);
  EXPECT_EQ(run.container, container);
  EXPECT_EQ(run.flat, flat);
  EXPECT_EQ(test::describe(*run.container), before);
  EXPECT_EQ(run.records(), (std::vector<float>{0, 1, 2, 3, 4}));
  EXPECT_EQ(callback.progress(), (std::vector<double>{0.48}));
}

TEST(Deghosting, CancellationWhileRebuildingDropsBothHalfMovedContainers) {
  Clusters f;
  for (bool withFlat : {true, false}) {
    Containers run = fiveClusters(f);
    if (!withFlat) run.flat.reset();
    std::weak_ptr<RasterContainer> const old = run.container;
    // The rebuild pass reports 0.61 before its first poll: cancelled right after cluster 0 moved.
    test::ProgressCallback const callback(0, 0.61);
    EXPECT_THROW(deghosting(run.container, run.flat, 1.0f, &callback), CancelRequested);
    EXPECT_FALSE(run.container);
    EXPECT_FALSE(run.flat);
    EXPECT_TRUE(old.expired()) << "the half-moved container was released";
    std::vector<double> const progress = callback.progress();
    ASSERT_FALSE(progress.empty());
    EXPECT_EQ(progress.back(), 0.61);
  }
}

}  // namespace
}  // namespace qarn::algorithm::cluster_deisotoping
