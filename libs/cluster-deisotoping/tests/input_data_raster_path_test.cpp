// The raster path of the ion-mobility input: both tables serialised in turn, the consumable one
// emptied, progress over the whole construction, the clusters and component rows taken over from
// the raster container, raw peaks only when asked, and the failures that leave no input.
#include <cluster-deisotoping/cancel_requested.hpp>
#include <cluster-deisotoping/input/input_data.hpp>
#include <cluster-deisotoping/raster/raster_container.hpp>
#include <cluster-deisotoping/store/flat_cluster_container.hpp>

#include <deisotoping-testdata/cluster_table.hpp>
#include <mavo/nodes/processing_event.hpp>

#include "input_test_support.hpp"
#include "rasterize_test_support.hpp"

#include <tbb/task_arena.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace qarn::algorithm::cluster_deisotoping {
namespace {

using qarn::logging::Level;
using test::RecordingLogger;
using test::TimsPeak;

/// `count` clusters of one peak each, far apart in retention time and mobility so that none
/// explains another (rows from `first` on).
std::vector<std::vector<TimsPeak>> singlePeaks(std::size_t first, std::size_t count) {
  std::vector<std::vector<TimsPeak>> clusters;
  for (std::size_t i = first; i < first + count; ++i) {
    float const rt = 10.0f + 0.4f * static_cast<float>(i % 200);
    float const mobility = 1.6f - 0.01f * static_cast<float>(i / 200);
    clusters.push_back({{rt, mobility, 500.0 + 0.01 * static_cast<double>(i % 10), 100.0f}});
  }
  return clusters;
}

TimsInputClusterTable singlePeakClusters(std::size_t first, std::size_t count) {
  return test::timsTable(singlePeaks(first, count));
}

TEST(RasterInputData, BothTablesAreSerialisedInTurnWithProgressRestartingThenRasterisedAndDeghosted) {
  for (int threads : {0, 4}) {
    TimsInputClusterTable const constant = singlePeakClusters(0, 10000);
    TimsInputClusterTable consumable = singlePeakClusters(10000, 10000);
    test::ProgressCallback const callback;
    RecordingLogger log(Level::ERROR);
    std::unique_ptr<InputData<Cluster4D>> input;
    auto const build = [&] {
      input = std::make_unique<InputData<Cluster4D>>(&constant, &consumable, test::rasterParams(threads > 0), true,
                                                     &callback, log.logger);
    };
    if (threads > 0)
      tbb::task_arena(threads).execute(build);
    else
      build();

    // Serialising (each table from 0), rasterising 0.11 + 0.37 i/n, marking 0.48 + 0.13 i/n,
    // rebuilding 0.61 + 0.04 i/n; every 10000 clusters.
    std::vector<double> const expected{0.0, 0.0, 0.11 + 0.37 * 0.5, 0.48, 0.48, 0.48 + 0.13 * 0.5, 0.61, 0.63};
    std::vector<double> const progress = callback.progress();
    ASSERT_EQ(progress.size(), expected.size()) << threads;
    for (std::size_t k = 0; k < expected.size(); ++k) EXPECT_NEAR(progress[k], expected[k], 1e-12) << k;

    EXPECT_EQ(input->size(), 20000u);
    EXPECT_EQ(constant.size(), 10000u);
    EXPECT_EQ(constant.getColumn<tags::Peaklist>()[9999].size(), 1u);
    EXPECT_EQ(consumable.size(), 0u);
    EXPECT_TRUE(consumable.getColumn<tags::Peaklist>().empty());
    ASSERT_TRUE(input->flatClusters);
    EXPECT_EQ(input->flatClusters->size(), 20000u);
  }
}

/// A generated run of `clusters` clusters, 30 % of them humped and 20 % ghosts.
TimsInputClusterTable humpedRun(std::size_t clusters, std::size_t frames, std::size_t scans, std::uint64_t seed) {
  testdata::ClusterTableSpec spec;
  spec.clusters = clusters;
  spec.grid.frames = frames;
  spec.grid.scans = scans;
  spec.humpedFraction = 0.3;
  spec.ghostFraction = 0.2;
  spec.seed = seed;
  return testdata::makeClusterTable(spec).table;
}

/// A small generated run of humped clusters and ghosts.
TimsInputClusterTable generatedTable() { return humpedRun(300, 150, 120, 21); }

TEST(RasterInputData, TakesTheContainersClustersInItsOrderWithTheirComponentRowsAndRawPeaksWhenAsked) {
  TimsInputClusterTable const table = generatedTable();
  RecordingLogger log(Level::ERROR);
  InputData<Cluster4D> const input(&table, nullptr, test::rasterParams(true), true, nullptr, log.logger);
  ASSERT_TRUE(input.rasterContainer);
  auto const& stored = input.rasterContainer->clusters();
  ASSERT_EQ(input.clusters.size(), stored.size());
  ASSERT_GT(input.size(), 0u);
  for (std::size_t i = 0; i < stored.size(); ++i) ASSERT_EQ(input.clusters[i], stored[i]) << i;
  EXPECT_EQ(input.maxApexIntensity, stored.front()->getApexIntensity());

  auto const& rows = *input.getComponents();
  ASSERT_EQ(rows.size(), input.size());
  ASSERT_EQ(input.flatClusters->size(), input.size());
  for (std::size_t i = 0; i < input.size(); ++i) {
    PeakCluster const& c = *input.clusters[i];
    Point2D const apex = c.getApex2D();
    EXPECT_EQ(rows.getRow(i), TimsComponentTable::row_type(i, c.getMzCentroid(), apex.rt, *apex.mobility,
                                                           c.getApexIntensity(), c.getIntervalMz(true),
                                                           c.getIntervalRt(true), c.getIntervalMob(true)))
        << i;
    EXPECT_EQ(input.flatClusters->numPeaks(i), stored[i]->numPeaks()) << i;
  }

  // Without raw peaks the rasterisation gets no flat store, and the same clusters come out.
  InputData<Cluster4D> const lean(&table, nullptr, test::rasterParams(false), false, nullptr, log.logger);
  EXPECT_FALSE(lean.flatClusters);
  EXPECT_EQ(test::describe(*lean.rasterContainer), test::describe(*input.rasterContainer));
}

TEST(RasterInputData, NoRowsGiveNoClustersAndAnEmptyComponentTable) {
  TimsInputClusterTable const empty;
  RecordingLogger log(Level::ERROR);
  for (TimsInputClusterTable const* table : {&empty, static_cast<TimsInputClusterTable const*>(nullptr)}) {
    InputData<Cluster4D> const input(table, nullptr, test::rasterParams(true), true, nullptr, log.logger);
    EXPECT_EQ(input.size(), 0u);
    EXPECT_EQ(input.getComponents()->size(), 0u);
    EXPECT_EQ(input.rasterContainer->size(), 0u);
    EXPECT_EQ(input.flatClusters->size(), 0u);
  }
}

TEST(RasterInputData, AnUnsortedPeakListRaisesItsOrderEventAndBuildsNothing) {
  std::vector<std::vector<TimsPeak>> clusters = singlePeaks(0, 3);
  clusters.push_back({{12.0f, 1.0f, 500.0, 10.0f}, {11.0f, 1.0f, 500.0, 10.0f}});
  TimsInputClusterTable table = test::timsTable(clusters);
  RecordingLogger log(Level::ERROR);
  try {
    InputData<Cluster4D> const input(nullptr, &table, test::rasterParams(false), true, nullptr, log.logger);
    ADD_FAILURE() << "no event";
  } catch (qarn::mavo::ProcessingEvent const& e) {
    EXPECT_EQ(e.getName(), "wrongRtOrder");
  }
}

/// What the conversion of a consumable copy of `table` on `threads` threads gives: the clusters'
/// sequence numbers (their rows' order), m/z centroids and apex intensities in cluster order, and
/// the hash of the raw-peak store.
struct Converted {
  std::vector<std::uint64_t> sequence;
  std::vector<double> mz;
  std::vector<float> apex;
  std::uint64_t rawPeaks = 0;
};
Converted convertOn(int threads, TimsInputClusterTable table) {
  RecordingLogger log(Level::ERROR);
  Converted out;
  tbb::task_arena(threads).execute([&] {
    InputData<Cluster4D> const input(nullptr, &table, test::rasterParams(true), true, nullptr, log.logger);
    for (PeakCluster const* cluster : input.clusters) {
      out.sequence.push_back(dynamic_cast<RasterCluster const&>(*cluster).sequenceNumber());
      out.mz.push_back(cluster->getMzCentroid());
      out.apex.push_back(cluster->getApexIntensity());
    }
    out.rawPeaks = input.flatClusters->hash();
  });
  EXPECT_EQ(table.size(), 0u) << threads << " threads";
  return out;
}

TEST(RasterInputData, OnSeveralThreadsTheConversionGivesTheClustersAndRawPeaksOfOneThread) {
  // Enough rows for several blocks of records written ahead while earlier ones are listed.
  TimsInputClusterTable const table = humpedRun(9000, 300, 200, 23);
  ASSERT_GT(table.size(), 8192u);
  Converted const one = convertOn(1, table);
  ASSERT_FALSE(one.mz.empty());
  for (int threads : {2, 8}) {
    Converted const several = convertOn(threads, table);
    EXPECT_EQ(several.sequence, one.sequence) << threads << " threads";
    EXPECT_EQ(several.mz, one.mz) << threads << " threads";
    EXPECT_EQ(several.apex, one.apex) << threads << " threads";
    EXPECT_EQ(several.rawPeaks, one.rawPeaks) << threads << " threads";
  }
}

TEST(RasterInputData, OfSeveralBadPeakListsTheFirstRowsEventIsRaisedOnAnyThreadCount) {
  // Rows 5000 and 8500 are refused, in different blocks; the later one is the quicker to write
  // (the rows before the earlier one are the longest), yet the earlier row's event comes, as one
  // by one.
  struct Case {
    std::vector<TimsPeak> first;
    std::vector<TimsPeak> second;
    std::string firstEvent;
  };
  std::vector<TimsPeak> const rtDown = {{12.0f, 1.0f, 500.0, 10.0f}, {11.0f, 1.0f, 500.0, 10.0f}};
  std::vector<TimsPeak> const mobilityUp = {{12.0f, 1.0f, 500.0, 10.0f}, {12.0f, 1.1f, 500.0, 10.0f}};
  for (Case const& c : {Case{rtDown, mobilityUp, "wrongRtOrder"}, Case{mobilityUp, rtDown, "wrongMobilityOrder"}}) {
    std::vector<std::vector<TimsPeak>> clusters = singlePeaks(0, 9000);
    for (std::size_t i = 4096; i < 5000; ++i) {
      auto const rt = clusters[i][0].rt;
      for (int f = 1; f < 40; ++f) clusters[i].push_back({rt + 0.01f * static_cast<float>(f), 1.0f, 500.0, 1.0f});
    }
    clusters[5000] = c.first;
    clusters[8500] = c.second;
    for (int threads : {1, 8}) {
      TimsInputClusterTable table = test::timsTable(clusters);
      RecordingLogger log(Level::ERROR);
      std::string event;
      tbb::task_arena(threads).execute([&] {
        try {
          InputData<Cluster4D> const input(nullptr, &table, test::rasterParams(true), true, nullptr, log.logger);
        } catch (qarn::mavo::ProcessingEvent const& e) {
          event = e.getName();
        }
      });
      EXPECT_EQ(event, c.firstEvent) << threads << " threads";
    }
  }
}

TEST(RasterInputData, CancellationWhileSerialisingOrWhileDeghostingRebuildsLeavesNoInput) {
  TimsInputClusterTable const table = generatedTable();
  RecordingLogger log(Level::ERROR);
  // Polled before each row: the third row is not serialised.
  test::CountdownCallback const serialising(2);
  EXPECT_THROW(InputData<Cluster4D>(&table, nullptr, test::rasterParams(false), true, &serialising, log.logger),
               CancelRequested);
  EXPECT_EQ(serialising.polls(), 3u);

  // The rebuild pass reports 0.61 before its first poll: cancelled after the first cluster moved
  // into the new containers. The input is dropped with the half-moved containers.
  for (bool parallel : {false, true}) {
    test::ProgressCallback const rebuilding(0, 0.61);
    EXPECT_THROW(InputData<Cluster4D>(&table, nullptr, test::rasterParams(parallel), true, &rebuilding, log.logger),
                 CancelRequested);
    std::vector<double> const progress = rebuilding.progress();
    ASSERT_FALSE(progress.empty());
    EXPECT_EQ(progress.back(), 0.61);
  }
}

/// The lines of `log` of the given level ("WARN " and so on).
std::vector<std::string> linesOf(RecordingLogger const& log, std::string const& level) {
  std::vector<std::string> lines;
  for (auto const& line : log.lines())
    if (line.find("[" + level) != std::string::npos) lines.push_back(line);
  return lines;
}

/// The WARN lines about peaks or clusters left out.
std::vector<std::string> leftOut(RecordingLogger const& log) {
  std::vector<std::string> lines;
  for (auto const& line : linesOf(log, "WARN"))
    if (line.find("left out of the deisotoping") != std::string::npos) lines.push_back(line);
  return lines;
}

// Hostile cluster data ends neither the deisotoping nor the run: peaks the raster cannot hold
// are left out with one WARN that counts them, and a cluster whose images would take the
// memory of the run is left out with one WARN that counts such clusters.
TEST(RasterInputData, PeaksTheRasterCannotHoldAreLeftOutWithOneWarningThatCountsThem) {
  float const inf = std::numeric_limits<float>::infinity();
  float const nan = std::numeric_limits<float>::quiet_NaN();
  std::vector<std::vector<TimsPeak>> clusters = singlePeaks(0, 20);
  // One good peak among bad ones: the cluster keeps it.
  clusters.push_back({{50.0f, 1.0f, 700.0, 100.0f},
                      {50.0f, 0.9f, std::numeric_limits<double>::infinity(), 100.0f},
                      {51.0f, 1.0f, std::numeric_limits<double>::quiet_NaN(), 100.0f},
                      {52.0f, 1.0f, 1e12, 100.0f},
                      {53.0f, 1.0f, 700.0, nan},
                      {54.0f, inf, 700.0, 100.0f},
                      {55.0f, 1.0f, -700.0, 100.0f}});
  // Nothing good: no cluster.
  clusters.push_back({{60.0f, 1.0f, std::numeric_limits<double>::infinity(), 100.0f}});
  TimsInputClusterTable const table = test::timsTable(clusters);
  RecordingLogger log(Level::WARN);
  InputData<Cluster4D> const input(&table, nullptr, test::rasterParams(false), true, nullptr, log.logger);
  EXPECT_EQ(input.size(), 21u);
  auto const warnings = leftOut(log);
  ASSERT_EQ(warnings.size(), 1u) << ::testing::PrintToString(log.lines());
  EXPECT_NE(warnings[0].find("7 peaks were left out of the deisotoping: a value not finite, or an m/z outside (0, "
                             "100000] or a mobility outside [0, 100]"),
            std::string::npos)
      << warnings[0];
}

TEST(RasterInputData, PeaksABillionthApartLeaveTheRasterAffordable) {
  std::vector<std::vector<TimsPeak>> clusters = singlePeaks(0, 20);
  clusters.push_back({{50.0f, 1.0f, 700.0, 100.0f}, {50.0f, 1.0f, 700.0 + 1e-9, 100.0f}, {51.0f, 1.0f, 700.0, 90.0f}});
  TimsInputClusterTable const table = test::timsTable(clusters);
  RecordingLogger log(Level::WARN);
  InputData<Cluster4D> const input(&table, nullptr, test::rasterParams(true), true, nullptr, log.logger);
  EXPECT_EQ(input.size(), 21u);
  bool raised = false;
  for (auto const& line : linesOf(log, "WARN")) raised = raised || line.find("m/z raster: spacings below") != std::string::npos;
  EXPECT_TRUE(raised) << ::testing::PrintToString(log.lines());
}

TEST(RasterInputData, AClusterWhoseImagesWouldTakeTheMemoryOfTheRunIsLeftOutWithOneWarning) {
  std::vector<std::vector<TimsPeak>> clusters = singlePeaks(0, 20);
  // Fine m/z spacings everywhere (a neighbouring pair 0.002 apart)...
  clusters.push_back({{80.0f, 1.2f, 900.0, 100.0f}, {80.0f, 1.2f, 900.002, 100.0f}, {81.0f, 1.2f, 900.0, 90.0f}});
  // ...and one cluster spanning 1400 m/z over a range of mobilities: 4 slices of ~10 mobility by
  // ~340000 m/z cells.
  std::vector<TimsPeak> wide;
  for (int frame = 0; frame < 3; ++frame) {
    for (int spectrum = 0; spectrum < 10; ++spectrum) {
      float const rt = 90.0f + static_cast<float>(frame);
      float const mobility = 1.1f - 0.03f * static_cast<float>(spectrum);
      wide.push_back({rt, mobility, 300.0, 50.0f});
      wide.push_back({rt, mobility, 1700.0, 50.0f});
    }
  }
  clusters.push_back(wide);
  TimsInputClusterTable const table = test::timsTable(clusters);
  for (bool parallel : {false, true}) {
    RecordingLogger log(Level::WARN);
    InputData<Cluster4D> const input(&table, nullptr, test::rasterParams(parallel), true, nullptr, log.logger);
    EXPECT_EQ(input.size(), 21u) << parallel;
    EXPECT_EQ(input.flatClusters->size(), 21u) << parallel;
    auto const warnings = leftOut(log);
    ASSERT_EQ(warnings.size(), 1u) << ::testing::PrintToString(log.lines());
    EXPECT_NE(warnings[0].find("1 of 22 clusters were left out of the deisotoping: their raster images would exceed "
                               "4194304 cells"),
              std::string::npos)
        << warnings[0];
  }
}

}  // namespace
}  // namespace qarn::algorithm::cluster_deisotoping
