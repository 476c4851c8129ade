// Cleanup, valley splitting and row building of the LC-MS clustering body, called directly on
// hand-made clusters; and the separation of parallel m/z traces on its own operation.
#include "lcms_clustering_test_support.hpp"

#include <lcms-cluster-splitting/minmax-cluster-splitting.hpp>

#include <tbb/task_arena.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace lcms_test {
namespace {

using qarn::algorithm::characteristic_points_type;
using qarn::algorithm::CharacteristicPoints;
using qarn::algorithm::kindOfCharacteristicPoint;
namespace tags = qarn::algorithm::tags;

/// One peak per spectrum from `first`, at m/z 500 + 0.001 k, with the given intensities.
Cluster profileCluster(std::vector<float> const& intensities, std::uint64_t first = 0) {
  Cluster c;
  for (std::size_t k = 0; k < intensities.size(); ++k)
    c.push_back(Peak{first + k, 500.0 + 0.001 * static_cast<double>(k), intensities[k], {}});
  return c;
}

std::vector<std::size_t> splitsOf(std::vector<float> const& profile, std::size_t minSize) {
  std::vector<std::size_t> splits;
  qarn::algorithm::minmax_split(profile, 1.3, 0.0, minSize, splits);
  return splits;
}

struct Fixture : ::testing::Test {
  Map const map = emptySpectra(40);
  Result out;

  std::unique_ptr<Body> body(ValueSet const& set = ValueSet()) {
    auto b = configured(set);
    b->setCurrentMap(map);
    return b;
  }
};

// A valley in the middle: the two halves of 6 peaks each.
std::vector<float> const kTwoHumps = {10, 20, 40, 60, 40, 20, 5, 20, 40, 60, 40, 20};
// A valley whose right side rises more steeply: the split moves one peak right, leaving a tail
// of exactly the minimum size (5).
std::vector<float> const kShortTail = {10, 20, 40, 60, 40, 20, 5, 40, 60, 70, 50, 30};

TEST_F(Fixture, ValleySplittingWritesThePiecesAndATailOfTheMinimumSize) {
  ASSERT_EQ(splitsOf(kTwoHumps, 5), std::vector<std::size_t>{6});
  ASSERT_EQ(splitsOf(kShortTail, 5), std::vector<std::size_t>{7});
  auto b = body();  // defaults: cleanup, splitting and checking, minimum size 5
  b->addClusterMaybeCleaningSplitting(out, profileCluster(kTwoHumps));
  EXPECT_EQ(rowSizes(out), (std::vector<std::size_t>{6, 6}));
  b->addClusterMaybeCleaningSplitting(out, profileCluster(kShortTail));
  EXPECT_EQ(rowSizes(out), (std::vector<std::size_t>{6, 6, 7, 5}));
  // Pieces carry no characteristic points, even with checkSplitting on.
  for (auto const& points : out.getColumn<CharacteristicPoints>()) EXPECT_TRUE(points.empty());
}

TEST_F(Fixture, CheckingAloneWritesTheWholeClusterWithItsSplitPositions) {
  body(ValueSet().with("doSplitting", false))->addClusterMaybeCleaningSplitting(out, profileCluster(kTwoHumps));
  ASSERT_EQ(rowSizes(out), std::vector<std::size_t>{12});
  EXPECT_EQ(out.getColumn<CharacteristicPoints>()[0],
            (characteristic_points_type{{kindOfCharacteristicPoint::maximum, 6}}));
  // Without a valley: the whole cluster and no points.
  body(ValueSet().with("doSplitting", false))->addClusterMaybeCleaningSplitting(out, profileCluster({1, 2, 3, 4, 5, 4, 3}));
  ASSERT_EQ(rowSizes(out), (std::vector<std::size_t>{12, 7}));
  EXPECT_TRUE(out.getColumn<CharacteristicPoints>()[1].empty());
}

TEST_F(Fixture, WithoutSplittingAndCheckingTheCleanedClusterIsWrittenWhole) {
  body(ValueSet().with("doSplitting", false).with("checkSplitting", false))
      ->addClusterMaybeCleaningSplitting(out, profileCluster(kTwoHumps));
  EXPECT_EQ(rowSizes(out), std::vector<std::size_t>{12});
  EXPECT_TRUE(out.getColumn<CharacteristicPoints>()[0].empty());
}

TEST_F(Fixture, ClustersBelowTheMinimumSizeAreNotWritten) {
  body()->addClusterMaybeCleaningSplitting(out, profileCluster({5, 9, 7, 3}));
  EXPECT_EQ(out.size(), 0u);
  // Cleanup comes first: 6 peaks in 4 spectra are 4 peaks.
  Cluster c = profileCluster({5, 9, 7, 3});
  c.push_back(Peak{1, 510.0, 1, {}});
  c.push_back(Peak{2, 510.0, 1, {}});
  body()->addClusterMaybeCleaningSplitting(out, c);
  EXPECT_EQ(out.size(), 0u);
}

TEST_F(Fixture, CleanupKeepsTheFirstOfEqualsAndAStrictlyMoreIntensePeak) {
  Cluster const c = {
      Peak{0, 500.00, 10, {}}, Peak{1, 500.00, 20, {}}, Peak{1, 500.01, 20, {}},  // equal: the first stays
      Peak{2, 500.00, 5, {}},  Peak{2, 500.02, 6, {}},                           // more intense: replaces
      Peak{3, 500.00, 8, {}},  Peak{4, 500.00, 9, {}},
  };
  body(ValueSet().with("doSplitting", false).with("checkSplitting", false))->addClusterMaybeCleaningSplitting(out, c);
  ASSERT_EQ(out.size(), 1u);
  std::vector<double> mz;
  for (RowPeak const& p : rowPeaks(out, 0)) mz.push_back(p.mz);
  EXPECT_EQ(mz, (std::vector<double>{500.00, 500.00, 500.02, 500.00, 500.00}));
}

TEST_F(Fixture, CleanupOrdersBySpectrumWhateverTheClusterOrder) {
  Cluster const c = {Peak{4, 500.4, 9, {}}, Peak{1, 500.1, 20, {}}, Peak{3, 500.3, 8, {}},
                     Peak{0, 500.0, 10, {}}, Peak{2, 500.2, 5, {}}, Peak{1, 500.5, 20, {}}};
  body(ValueSet().with("doSplitting", false).with("checkSplitting", false))->addClusterMaybeCleaningSplitting(out, c);
  ASSERT_EQ(out.size(), 1u);
  std::vector<double> mz;
  for (RowPeak const& p : rowPeaks(out, 0)) mz.push_back(p.mz);
  EXPECT_EQ(mz, (std::vector<double>{500.0, 500.1, 500.2, 500.3, 500.4}));
}

TEST_F(Fixture, WithoutCleanupEveryPeakIsWritten) {
  Cluster c = profileCluster({5, 9, 7, 3, 2});
  c.push_back(Peak{1, 510.0, 1, {}});
  auto b = body(ValueSet().with("doMzCleanup", false).with("doSplitting", false).with("checkSplitting", false));
  b->addClusterMaybeCleaningSplitting(out, c);
  EXPECT_EQ(rowSizes(out), std::vector<std::size_t>{6});
}

TEST_F(Fixture, TheRowTakesTheFirstMostIntensePeakAndTheRetentionTimesOfTheMap) {
  Cluster const c = {Peak{3, 500.1, 4, {}}, Peak{4, 500.2, 9, {}}, Peak{5, 500.3, 9, {}}, Peak{7, 500.4, 1, {}}};
  auto b = body();
  b->addCluster(out, c, 0, 4);
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(out.getColumn<tags::MZ>()[0], 500.2);
  EXPECT_EQ(out.getColumn<tags::RT>()[0], 18.0f);  // spectrum 4: 10 + 2 * 4
  EXPECT_EQ(out.getColumn<tags::Intensity>()[0], 9.0f);
  EXPECT_EQ(rowPeaks(out, 0), (std::vector<RowPeak>{{16, 500.1, 4}, {18, 500.2, 9}, {20, 500.3, 9}, {24, 500.4, 1}}));
  // A position list is written in its own order.
  std::vector<std::size_t> const positions = {2, 0};
  b->addCluster(out, c, positions, characteristic_points_type{{kindOfCharacteristicPoint::maximum, 1}});
  EXPECT_EQ(rowPeaks(out, 1), (std::vector<RowPeak>{{20, 500.3, 9}, {16, 500.1, 4}}));
  EXPECT_EQ(out.getColumn<CharacteristicPoints>()[1], (characteristic_points_type{{kindOfCharacteristicPoint::maximum, 1}}));
}

TEST_F(Fixture, RowsNeedPeaksInsideTheClusterAndTheMap) {
  Cluster const c = profileCluster({1, 2, 3});
  auto b = body();
  auto const message = [&](auto call) -> std::string {
    try {
      call();
    } catch (std::exception const& e) {
      return e.what();
    }
    return "<none>";
  };
  EXPECT_EQ(message([&] { b->addCluster(out, c, 2, 1); }), "expected ind_end >= ind_begin");
  EXPECT_EQ(message([&] { b->addCluster(out, c, 1, 1); }), "Expected at least one index.");
  EXPECT_EQ(message([&] { b->addCluster(out, c, std::vector<std::size_t>{}, {}); }), "Expected at least one index.");
  EXPECT_EQ(message([&] { b->addCluster(out, c, 0, 4); }), "peak position outside the cluster");
  EXPECT_THROW(b->addCluster(out, profileCluster({1, 2}, 39), 0, 2), std::runtime_error);  // spectrum 40 of 40
  EXPECT_EQ(out.size(), 0u);
}

// A batch written by parallel chunks gives the rows of the one-by-one writing, in batch order,
// whatever the chunk size; an error keeps the rows before it (also those of its own chunk) and
// the first error in batch order is the one thrown, as the one-by-one writing stops there.
TEST_F(Fixture, ABatchWrittenInChunksGivesTheRowsAndTheErrorOfTheOneByOneWriting) {
  auto const batchOf = [](std::vector<std::uint64_t> const& firsts) {
    Body::ClusterCollection batch;
    for (std::size_t k = 0; k < firsts.size(); ++k) {
      // Two parallel traces in some clusters (separated first), a valley in others (split).
      Cluster c = profileCluster(k % 3 == 0 ? kTwoHumps : std::vector<float>{3, 5, 8, 9, 7, 4}, firsts[k]);
      if (k % 2 == 0)
        for (std::uint64_t s = firsts[k]; s < firsts[k] + 6; ++s) c.push_back(Peak{s, 510.0, 7, {}});
      std::swap(c.front(), c.back());
      batch.push_back(c);
    }
    return batch;
  };
  auto const write = [&](Body::ClusterCollection batch, std::size_t perTask, Result& rows) -> std::string {
    auto b = body(ValueSet().with("minClusterSize", 3));
    b->setClustersPerWriteTask(perTask);
    try {
      if (perTask == 0) {
        b->addBatch(rows, batch);
      } else {
        tbb::task_arena(4).execute([&] { b->addBatchConcurrently(rows, batch); });
      }
    } catch (std::exception const& e) {
      return e.what();
    }
    return "";
  };
  std::vector<std::uint64_t> const good = {0, 3, 9, 1, 20, 7, 12, 2, 25, 5, 16};
  std::vector<std::uint64_t> failing = good;
  failing[5] = 35;  // spectra 35 to 40 of a 40-spectrum map (0 to 39)
  failing[8] = 45;  // a later error (naming spectrum 45) in another chunk
  for (bool const fails : {false, true}) {
    std::vector<std::uint64_t> const& firsts = fails ? failing : good;
    Result expected;
    std::string const error = write(batchOf(firsts), 0, expected);
    EXPECT_EQ(error.empty(), !fails);
    if (fails) {
      EXPECT_NE(error.find("spectrum 40,"), std::string::npos) << error;
    }
    EXPECT_GT(expected.size(), 5u);
    for (std::size_t perTask : {1u, 2u, 3u, 100u}) {
      Result got;
      EXPECT_EQ(write(batchOf(firsts), perTask, got), error) << perTask;
      EXPECT_TRUE(got == expected) << perTask;
    }
  }
}

// Trace separation: two parallel traces 0.05 apart in spectra 0 to 5 (tolerance 0.01, so 2t =
// 0.02 joins a trace and never the two), a stray peak and a far-away peak.
Cluster twoTraces() {
  Cluster c;
  for (std::uint64_t s = 0; s < 6; ++s) {
    c.push_back(Peak{s, 500.00, 100.0f + static_cast<float>(s), {}});
    c.push_back(Peak{s, 500.05, 50.0f + static_cast<float>(s), {}});
  }
  return c;
}

TEST_F(Fixture, SeparationWritesEachParallelTraceAndDropsWhatJoinsNone) {
  Cluster c = twoTraces();
  c.push_back(Peak{3, 600.0, 1000, {}});  // no partner within 2t in a neighbouring spectrum
  std::swap(c.front(), c.back());         // the operation sorts the cluster itself
  body(ValueSet().with("minClusterSize", 3))->mzSplitAndAddClusters(out, c, 0.01, 1);
  // The equally close seed pairs: the later one (500.05) wins, so that trace comes first.
  ASSERT_EQ(rowSizes(out), (std::vector<std::size_t>{6, 6}));
  for (RowPeak const& p : rowPeaks(out, 0)) EXPECT_EQ(p.mz, 500.05);
  for (RowPeak const& p : rowPeaks(out, 1)) EXPECT_EQ(p.mz, 500.00);
}

TEST_F(Fixture, SeparationFollowsTheClosestPeakAndBridgesAllowedGaps) {
  // A trace drifting by 0.009 per spectrum beside a flat one, with spectrum 3 missing from both
  // (a gap within allowance + 1). The drifting trace stays within 2t of its recent peaks only:
  // its last peak lies 0.045 from its first.
  Cluster c;
  for (std::uint64_t s : {0, 1, 2, 4, 5}) {
    c.push_back(Peak{s, 500.0, 10, {}});
    c.push_back(Peak{s, 500.1 + 0.009 * static_cast<double>(s), 10, {}});
  }
  body(ValueSet().with("minClusterSize", 3))->mzSplitAndAddClusters(out, c, 0.01, 1);
  ASSERT_EQ(rowSizes(out), (std::vector<std::size_t>{5, 5}));
  for (RowPeak const& p : rowPeaks(out, 0)) EXPECT_EQ(p.mz, 500.0);  // the exact pair seeds first
  std::vector<double> drifting;
  for (RowPeak const& p : rowPeaks(out, 1)) drifting.push_back(p.mz - 500.1);
  ASSERT_EQ(drifting.size(), 5u);
  EXPECT_NEAR(drifting.back(), 0.045, 1e-9);
}

TEST_F(Fixture, SeparationNeedsNeighbouringSpectraWithinTheAllowance) {
  // Groups two spectra apart never seed with allowance 1, but do with allowance 2.
  Cluster c;
  for (std::uint64_t s : {0, 2, 4, 6}) {
    c.push_back(Peak{s, 500.00, 10, {}});
    c.push_back(Peak{s, 500.05, 10, {}});
  }
  Cluster again = c;
  body(ValueSet().with("minClusterSize", 3))->mzSplitAndAddClusters(out, c, 0.01, 1);
  EXPECT_EQ(out.size(), 0u);
  body(ValueSet().with("minClusterSize", 3))->mzSplitAndAddClusters(out, again, 0.01, 2);
  EXPECT_EQ(rowSizes(out), (std::vector<std::size_t>{4, 4}));
}

TEST_F(Fixture, SeparatedTracesBelowTheMinimumSizeAreDropped) {
  // A third trace at 500.10 in spectra 0 and 1 only: its exact pair seeds first (the later of
  // equally close pairs), it cannot reach 500.05 (beyond 2t), and with 2 peaks it is dropped.
  Cluster c = twoTraces();
  c.push_back(Peak{0, 500.10, 10, {}});
  c.push_back(Peak{1, 500.10, 10, {}});
  body(ValueSet().with("minClusterSize", 3))->mzSplitAndAddClusters(out, c, 0.01, 1);
  EXPECT_EQ(rowSizes(out), (std::vector<std::size_t>{6, 6}));
  EXPECT_EQ(rowPeaks(out, 0).front().mz, 500.05);
  Result none;
  Cluster again = twoTraces();
  again.resize(8);
  // minimum 5: 8 peaks in 4 spectra do not reach 4 + 5, so the cluster goes whole to cleanup,
  // which leaves 4 peaks: no row.
  body(ValueSet().with("minClusterSize", 5))->mzSplitAndAddClusters(none, again, 0.01, 1);
  EXPECT_EQ(none.size(), 0u);
}

TEST_F(Fixture, SeparatedTracesAreSplitOnlyWithDoSplitting) {
  // Two parallel traces with a valley each: split into halves with doSplitting; without it
  // written as they are, without characteristic points although checkSplitting is on.
  Cluster c;
  for (std::uint64_t s = 0; s < kTwoHumps.size(); ++s) {
    c.push_back(Peak{s, 500.00, kTwoHumps[s], {}});
    c.push_back(Peak{s, 500.05, kTwoHumps[s], {}});
  }
  Cluster again = c;
  body()->mzSplitAndAddClusters(out, c, 0.01, 1);
  EXPECT_EQ(rowSizes(out), (std::vector<std::size_t>{6, 6, 6, 6}));
  Result whole;
  body(ValueSet().with("doSplitting", false))->mzSplitAndAddClusters(whole, again, 0.01, 1);
  EXPECT_EQ(rowSizes(whole), (std::vector<std::size_t>{12, 12}));
  for (auto const& points : whole.getColumn<CharacteristicPoints>()) EXPECT_TRUE(points.empty());
}

TEST_F(Fixture, AClusterWithOnePeakPerSpectrumGoesWholeToCleanupAndSplitting) {
  Cluster c = profileCluster(kTwoHumps);
  body()->mzSplitAndAddClusters(out, c, 0.01, 1);
  EXPECT_EQ(rowSizes(out), (std::vector<std::size_t>{6, 6}));
  Cluster empty;
  body()->mzSplitAndAddClusters(out, empty, 0.01, 1);
  EXPECT_EQ(out.size(), 2u);
}

}  // namespace
}  // namespace lcms_test
