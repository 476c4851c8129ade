// Concurrent insertion of a frame's independent peak groups: how a frame is planned (groups,
// tasks, serial positions), and that the clusters, their order, their ids and every counter
// equal those of the one-by-one insertion on generated runs, under several parameter sets.
#include "log_recorder.hpp"

#include <clustering-testdata/frame_table_builder.hpp>
#include <clustering-testdata/synthetic_run.hpp>
#include <lcms-clustering/detail/frame_plan.hpp>
#include <lcms-clustering/detail/qmr_style_tims_clustering.hpp>

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <tbb/parallel_for.h>
#include <tbb/task_arena.h>
#include <tbb/task_group.h>

#include <algorithm>
#include <functional>
#include <numeric>
#include <stdexcept>
#include <string>
#include <vector>

namespace qarn::algorithm::timsclustering {
namespace {

using clustering_test::ScopedLog;
using logging::Level;
using qarn::testdata::FrameTable;
using qarn::testdata::FrameTableBuilder;
using Peak = TimsCluster::TimsPeak;

FramePlan<Peak> planOf(FrameTable const& table, double tolerance, std::size_t tasks, std::size_t minTaskPeaks,
                       bool byIntensity = true) {
  FramePlan<Peak> plan;
  FramePlanScratch<Peak> scratch;
  planFrame(table.getColumn<tags::Frame>()[0], 7, byIntensity, MzWindow::absolute(tolerance), tasks, minTaskPeaks, plan,
            scratch);
  return plan;
}

TEST(FramePlan, GroupsPeaksWhoseReachesOverlapAndKeepsSerialOrderInside) {
  // Tolerance 0.25: a peak at x reaches bins trunc(4x - 2) - 1 .. trunc(4x) + 1. Peaks at 100
  // and 100.9 chain into one group through 100.5; 103 and 110 stand alone.
  FrameTable const table = FrameTableBuilder()
                               .frame()
                               .scan(1.2f)
                               .peak(100.0, 5.0f)
                               .peak(103.0, 9.0f)
                               .peak(110.0, 1.0f)
                               .scan(1.1f)
                               .peak(100.5, 7.0f)
                               .peak(100.9, 8.0f)
                               .peak(0.0, 0.0f)
                               .build();
  FramePlan<Peak> const plan = planOf(table, 0.25, 8, 1);
  EXPECT_EQ(plan.rawPeaks, 6u);
  EXPECT_EQ(plan.skipped, 1u);
  EXPECT_TRUE(plan.concurrent);
  // Serial order: scan 1 by intensity (103, 100, 110), then scan 2 (100.9, 100.5).
  std::vector<double> mz;
  for (auto const& p : plan.peaks) mz.push_back(p.mz);
  EXPECT_EQ(mz, (std::vector<double>{100.0, 100.9, 100.5, 103.0, 110.0}));
  EXPECT_EQ(plan.serial, (std::vector<std::uint32_t>{1, 3, 4, 0, 2}));
  EXPECT_EQ(plan.taskBounds, (std::vector<std::size_t>{0, 3, 4, 5}));
  EXPECT_EQ(plan.maxBin, 441u);  // trunc(4 * 110) + 1
  EXPECT_EQ(plan.peaks[0].indexRt, 7u);
  EXPECT_EQ(plan.peaks[1].mobility, static_cast<double>(1.1f));

  // Groups are joined into tasks of at least minTaskPeaks peaks.
  EXPECT_EQ(planOf(table, 0.25, 8, 2).taskBounds, (std::vector<std::size_t>{0, 3, 5}));
  // A single task keeps the serial order.
  FramePlan<Peak> const one = planOf(table, 0.25, 1, 1);
  EXPECT_EQ(one.taskBounds, (std::vector<std::size_t>{0, 5}));
  EXPECT_EQ(one.serial, (std::vector<std::uint32_t>{0, 1, 2, 3, 4}));
}

TEST(FramePlan, AFrameAfterAMuchLargerOneGivesItsRoomBack) {
  // One plan and one scratch serve frame after frame: room for a dense frame's peaks must not
  // stay with them once the frames are small again, while frames of similar size keep theirs.
  auto frameOf = [](int peaks) {
    FrameTableBuilder builder;
    builder.frame();
    for (int s = 0; s < 10; ++s) {
      builder.scan(1.0f - 0.01f * static_cast<float>(s));
      for (int k = 0; k < peaks / 10; ++k) builder.peak(200.0 + 0.1 * k, 1.0f + static_cast<float>(k % 5));
    }
    return builder.build();
  };
  FrameTable const dense = frameOf(200000);
  FrameTable const small = frameOf(1000);
  FramePlan<Peak> plan;
  FramePlanScratch<Peak> scratch;
  MzWindow const window = MzWindow::absolute(0.02);
  planFrame(dense.getColumn<tags::Frame>()[0], 0, true, window, 8, 16, plan, scratch);
  ASSERT_TRUE(plan.taskBounds.size() > 2);  // grouped: the scratch held a copy of the peaks
  EXPECT_GE(plan.peaks.capacity() + scratch.spare.capacity(), 400000u);
  planFrame(small.getColumn<tags::Frame>()[0], 1, true, window, 8, 16, plan, scratch);
  EXPECT_EQ(plan.peaks.size(), 1000u);
  for (std::size_t capacity : {plan.peaks.capacity(), scratch.spare.capacity(), plan.serial.capacity(),
                               scratch.low.capacity(), scratch.high.capacity(), scratch.group.capacity()})
    EXPECT_LE(capacity, 2 * 1000u + 4096u);
  std::size_t const kept = plan.peaks.capacity();
  planFrame(small.getColumn<tags::Frame>()[0], 2, true, window, 8, 16, plan, scratch);
  EXPECT_EQ(plan.peaks.capacity(), kept);
}

TEST(FramePlan, BinsBeyondTheBinArrayAreNotInsertedConcurrently) {
  FrameTable const table =
      FrameTableBuilder().frame().scan(1.0f).peak(100.0, 5.0f).peak(1e9, 5.0f).peak(2e9, 5.0f).build();
  FramePlan<Peak> const plan = planOf(table, 0.03, 8, 1);
  EXPECT_FALSE(plan.concurrent);
  EXPECT_EQ(plan.taskBounds, (std::vector<std::size_t>{0, 3}));
}

qarn::testdata::SyntheticRun const& generatedRun() {
  static qarn::testdata::SyntheticRun const run = [] {
    qarn::testdata::RunSpec spec;
    spec.frames = 40;
    spec.scans = 150;
    spec.mzLow = 400;
    spec.mzHigh = 700;
    spec.plainFeatures = 150;
    spec.mobilityTwinPairs = 10;
    spec.interleavedPairs = 10;
    spec.weakFeatures = 20;
    spec.denseCrowds = 2;
    spec.noisePerScan = 6;
    spec.keepOrigins = false;
    spec.seed = 7;
    return qarn::testdata::makeSyntheticRun(spec);
  }();
  return run;
}

struct Outcome {
  std::vector<TimsCluster> clusters;
  std::uint64_t totalNumPeaks = 0;
  std::uint64_t skipped = 0;
  std::uint64_t frames = 0;
  std::size_t closed = 0;
  std::uint64_t framesSplit = 0;
  std::size_t merged = 0;
  /// The id counter before the run: ids are compared from there.
  std::int64_t idBase = 0;
};

Outcome cluster(FrameTable const& table, ClusteringParameters const& params, bool concurrent, int threads = 4,
                std::size_t parts = 1) {
  Outcome o;
  tbb::task_arena(threads).execute([&] {
    o.idBase = static_cast<std::int64_t>(TimsCluster::getIdCounter().load());
    QmrStyleImsClustering clusterer;
    clusterer.setConcurrentFrames(concurrent);
    clusterer.clear();
    clusterer.setParameter(params);
    if (parts == 1) {
      clusterer.insert(table, nullptr);
    } else {
      // The same frames, fed in `parts` consecutive tables.
      auto const& column = table.getColumn<tags::Frame>();
      std::size_t const n = table.size();
      for (std::size_t k = 0; k < parts; ++k) {
        std::vector<std::uint64_t> index;
        std::vector<float> rt;
        std::vector<qarn::testdata::FrameScans> frames;
        for (std::size_t r = n * k / parts; r < n * (k + 1) / parts; ++r) {
          index.push_back(table.getColumn<tags::IndexRT>()[r]);
          rt.push_back(table.getColumn<tags::RT>()[r]);
          frames.push_back(column[r]);
        }
        clusterer.insert(FrameTable(std::move(index), std::move(rt), std::move(frames)), nullptr);
      }
    }
    o.totalNumPeaks = clusterer.totalNumPeaks();
    o.skipped = clusterer.skippedPeaks();
    o.framesSplit = clusterer.framesSplit();
    clusterer.finish();
    o.frames = clusterer.frameCounter();
    o.closed = clusterer.openClusterManager().totalNbrClosed();
    o.merged = static_cast<TimsUniqueTable<TimsCluster>&>(clusterer.openClusterManager()).mergedCount();
    o.clusters = clusterer.popClosedClusters();
  });
  return o;
}

void expectSame(Outcome const& serial, Outcome const& concurrent, std::string const& what) {
  EXPECT_EQ(serial.totalNumPeaks, concurrent.totalNumPeaks) << what;
  EXPECT_EQ(serial.skipped, concurrent.skipped) << what;
  EXPECT_EQ(serial.frames, concurrent.frames) << what;
  EXPECT_EQ(serial.closed, concurrent.closed) << what;
  EXPECT_EQ(serial.merged, concurrent.merged) << what;
  ASSERT_EQ(serial.clusters.size(), concurrent.clusters.size()) << what;
  for (std::size_t i = 0; i < serial.clusters.size(); ++i) {
    TimsCluster const& a = serial.clusters[i];
    TimsCluster const& b = concurrent.clusters[i];
    ASSERT_EQ(a.peaks, b.peaks) << what << ": cluster " << i;
    // New clusters draw their ids in the order their first peaks are inserted one by one.
    EXPECT_EQ(a.id - serial.idBase, b.id - concurrent.idBase) << what << ": cluster " << i;
    // Merged clusters too hand their peaks over in stream order: by frame, then by descending
    // mobility.
    EXPECT_TRUE(std::is_sorted(b.peaks.begin(), b.peaks.end(), TimsUniqueTable<TimsCluster>::streamOrder))
        << what << ": cluster " << i;
    EXPECT_EQ(a.mzStat, b.mzStat) << what;
    EXPECT_EQ(a.mobStat, b.mobStat) << what;
    EXPECT_EQ(a.rtStat, b.rtStat) << what;
    EXPECT_EQ(a.getHash(), b.getHash()) << what;
  }
}

TEST(ConcurrentFrames, ClustersEqualTheSerialRunUnderEveryRule) {
  struct Case {
    char const* what;
    std::function<void(ClusteringParameters&)> configure;
  };
  Case const cases[] = {
      {"defaults", nullptr},
      {"heuristic-like: limits windows, m/z density",
       [](ClusteringParameters& p) {
         p.windowMode = 4;
         p.mzDistance = 0.006;
         p.selectionType = MaxMzDensity;
         p.mobilitySigma = 5.0;
       }},
      {"mobility centroid window, nearest centroid, by m/z",
       [](ClusteringParameters& p) {
         p.mobilityCheckMode = 0;
         p.mobilityTolerance = 0.02;
         p.selectionType = NearestMzCentroid;
         p.sortByIntensity = false;
       }},
      {"inside limits or nearest, long clusters only",
       [](ClusteringParameters& p) {
         p.selectionType = InsideLimitsOrNearest;
         p.minClusterLength = 3;
         p.rtDistanceInFrames = 1;
       }},
      {"normalised centroid distance with densities, wide tolerance",
       [](ClusteringParameters& p) {
         p.selectionType = NearestNormalizedCentroidDensity;
         p.windowMode = 2;
         p.mzTolerance = 0.1;
       }},
      {"mean intensity, tight tolerance",
       [](ClusteringParameters& p) {
         p.selectionType = MaxMeanIntensity;
         p.mzTolerance = 0.005;
       }},
      {"limits windows with a width reach of 200 ppm and the drop of cut-off flanks",
       [](ClusteringParameters& p) {
         p.windowMode = 4;
         p.mzDistance = p.mzTolerance;
         p.mzWidthReach = 3.5;
         p.mzReachLimitPpm = 200;
         p.flankRatio = 2;
       }},
      {"relative tolerance: 10 ppm", [](ClusteringParameters& p) {
         p.mzTolerance = 10;
         p.mzToleranceInPpm = true;
       }},
      {"relative tolerance: 60 ppm", [](ClusteringParameters& p) {
         p.mzTolerance = 60;
         p.mzToleranceInPpm = true;
       }},
  };
  FrameTable const& table = generatedRun().table;
  for (auto const& c : cases) {
    ClusteringParameters params;
    if (c.configure) c.configure(params);
    Outcome const serial = cluster(table, params, false);
    Outcome const concurrent = cluster(table, params, true);
    EXPECT_GT(concurrent.framesSplit, table.size() / 2) << c.what << ": the frames were hardly split";
    EXPECT_GT(serial.clusters.size(), 100u) << c.what;
    if (!c.configure) {
      EXPECT_GT(serial.merged, 0u) << "no clusters bridged by a peak were merged";
    }
    expectSame(serial, concurrent, c.what);
  }
}

TEST(ConcurrentFrames, SeveralInsertsAndThreadCountsGiveTheSameClusters) {
  FrameTable const& table = generatedRun().table;
  ClusteringParameters const params;
  Outcome const serial = cluster(table, params, false);
  expectSame(serial, cluster(table, params, true, 2, 3), "3 parts, 2 threads");
  expectSame(serial, cluster(table, params, true, 16, 1), "16 threads");
  Outcome const oneThread = cluster(table, params, true, 1, 1);
  EXPECT_EQ(oneThread.framesSplit, 0u);  // nothing to share the work with: the serial path
  expectSame(serial, oneThread, "1 thread");
}

// Frames are planned a chunk ahead of their insertion, in chunks of at most 16 frames that are
// smaller over the last tenth of a run: a run of 200 small frames goes through a dozen chunks,
// the last of them late and shorter than the one before it, which frees its rows.
TEST(ConcurrentFrames, ALongRunPlannedInManyChunksGivesTheClustersOfTheSerialRun) {
  static qarn::testdata::SyntheticRun const run = [] {
    qarn::testdata::RunSpec spec;
    spec.frames = 200;
    spec.scans = 40;
    spec.mzLow = 400;
    spec.mzHigh = 600;
    spec.plainFeatures = 120;
    spec.interleavedPairs = 5;
    spec.noisePerScan = 4;
    spec.keepOrigins = false;
    spec.seed = 11;
    return qarn::testdata::makeSyntheticRun(spec);
  }();
  ClusteringParameters const params;
  Outcome const serial = cluster(run.table, params, false);
  ASSERT_EQ(run.table.size(), 200u);
  EXPECT_GT(serial.clusters.size(), 100u);
  expectSame(serial, cluster(run.table, params, true, 4, 1), "200 frames, 4 threads");
  expectSame(serial, cluster(run.table, params, true, 16, 3), "200 frames in 3 parts, 16 threads");
}

// Frames that open thousands of clusters each rename them by task in parallel (frames that open
// a few hundred do so on the inserting thread); every frame also extends thousands of others.
TEST(ConcurrentFrames, FramesOpeningThousandsOfClustersGiveTheIdsOfTheSerialRun) {
  FrameTableBuilder builder;
  for (int f = 0; f < 10; ++f) {
    builder.frame().scan(1.0f);
    for (int k = 0; k < 2500; ++k) builder.peak(300.0 + 0.4 * k, 5.0f + static_cast<float>(k * 7 % 13));
    // Shifted by more than the tolerance from one frame to the next: new clusters, mostly.
    builder.scan(0.9f);
    for (int k = 0; k < 2500; ++k)
      builder.peak(300.2 + 0.4 * k + 0.05 * (f % 3), 3.0f + static_cast<float>(k * 5 % 11));
  }
  FrameTable const table = builder.build();
  ClusteringParameters params;
  params.minClusterSize = 1;
  Outcome const serial = cluster(table, params, false);
  EXPECT_GT(serial.clusters.size(), 10000u);
  for (int threads : {4, 16}) {
    Outcome const concurrent = cluster(table, params, true, threads);
    EXPECT_EQ(concurrent.framesSplit, table.size());
    expectSame(serial, concurrent, std::to_string(threads) + " threads");
  }
}

TEST(ConcurrentFrames, UnusablePeaksAndTheirCountsMatch) {
  float const nan = std::numeric_limits<float>::quiet_NaN();
  FrameTableBuilder builder;
  for (int f = 0; f < 6; ++f) {
    builder.frame().scan(1.0f);
    for (int k = 0; k < 1500; ++k) builder.peak(200.0 + k * 0.5 + f * 0.001, k % 7 == 0 ? 0.0f : (k % 11 == 0 ? nan : 5.0f + k % 3));
  }
  FrameTable const table = builder.build();
  ClusteringParameters params;
  params.minClusterSize = 2;
  Outcome const serial = cluster(table, params, false);
  Outcome const concurrent = cluster(table, params, true);
  EXPECT_GT(serial.skipped, 0u);
  EXPECT_GT(concurrent.framesSplit, 0u);
  expectSame(serial, concurrent, "unusable peaks");
}

TEST(ConcurrentFrames, FailuresAndTraceFallBackToTheSerialOrder) {
  FrameTable const& table = generatedRun().table;
  ClusteringParameters infeasible;
  infeasible.selectionType = static_cast<ClusterSelectionType>(13);
  EXPECT_THROW(cluster(table, infeasible, true), std::runtime_error);
  ClusteringParameters badWidth;
  badWidth.selectionType = MaxMzDensity;
  badWidth.mzSigma = -1;
  EXPECT_THROW(cluster(table, badWidth, true), std::domain_error);

  // With TRACE on, the per-peak lines come in the serial order: no frame is split.
  QmrStyleImsClustering clusterer;
  clusterer.setConcurrentFrames(true);
  ScopedLog log(clusterer.logger(), Level::TRACE);
  tbb::task_arena(4).execute([&] {
    clusterer.clear();
    clusterer.insert(FrameTableBuilder().frame().scan(1.0f).peak(300.0, 1.0f).peak(400.0, 2.0f).build(), nullptr);
  });
  EXPECT_EQ(clusterer.framesSplit(), 0u);
  EXPECT_EQ(log.messagesWith("TimsPeak").size(), 2u);
}

// A run cancelled while its frames are clustered: the pool skips the planning tasks of the chunks
// still to come, and the insertion stops there instead of reading plans that were never made.
TEST(ConcurrentFrames, ACancelledRunStopsTheInsertionBeforeThePlansItDidNotMake) {
  FrameTableBuilder builder;
  for (int f = 0; f < 300; ++f) {
    builder.frame().scan(1.0f);
    for (int k = 0; k < 40; ++k) builder.peak(300.0 + k * 2.0 + f * 0.0001, 10.0f + static_cast<float>(k % 5));
  }
  FrameTable const table = builder.build();
  std::uint64_t fed = 0;
  std::uint64_t peaks = 0;
  tbb::task_arena(4).execute([&] {
    tbb::task_group_context context;
    // The body runs on in the cancelled group, as a node body of a cancelled graph does.
    tbb::parallel_for(
        0, 1,
        [&](int) {
          context.cancel_group_execution();
          QmrStyleImsClustering clusterer;
          clusterer.setConcurrentFrames(true);
          clusterer.clear();
          clusterer.setParameter(ClusteringParameters{});
          clusterer.insert(table, nullptr);
          fed = clusterer.frameCounter();
          peaks = clusterer.totalNumPeaks();
        },
        context);
  });
  EXPECT_LT(fed, table.size());
  EXPECT_LT(peaks, 300u * 40u);
}

}  // namespace
}  // namespace qarn::algorithm::timsclustering
