// The global raster grid: segments and their spacings, the retention-time axis from distinct
// frame times, the stepped mobility and m/z axes, and the whole derivation from a cluster store
// with its warnings, also for spacings of zero that once kept the axis from ever ending.
#include <cluster-deisotoping/raster/raster_grid.hpp>
#include <cluster-deisotoping/store/structured_cluster_container.hpp>

#include "parameter_test_support.hpp"
#include "raster_test_support.hpp"

#include <tbb/task_arena.h>

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace qarn::algorithm::cluster_deisotoping {
namespace {

using test::addCluster;
using test::capturedLog;
using test::messageOf;
using test::TestPeak;

constexpr float kNaNf = std::numeric_limits<float>::quiet_NaN();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

qarn::logging::Logger testLogger() { return qarn::logging::Logger::getLogger("qarn.test.raster_grid"); }

/// Whether `log` holds a line of `level` from the test logger with exactly `message`.
bool logged(std::string const& log, std::string const& level, std::string const& message) {
  std::istringstream lines(log);
  for (std::string line; std::getline(lines, line);) {
    std::string const tail = "] qarn.test.raster_grid: " + message;
    if (line.find("[" + level) != std::string::npos && line.size() >= tail.size() &&
        line.compare(line.size() - tail.size(), tail.size(), tail) == 0)
      return true;
  }
  return false;
}

std::string const kMobilityWarning = "could not determine delta for mobility raster. Take default: 0.0012";
std::string const kMzWarning = "could not determine delta for m/z raster. Take default: 0.005";

template <class T>
std::vector<T> uppersOf(std::vector<DeltaBin<T>> const& bins) {
  std::vector<T> out;
  for (auto const& b : bins) out.push_back(b.upper);
  return out;
}

template <class T>
std::vector<T> deltasOf(std::vector<DeltaBin<T>> const& bins) {
  std::vector<T> out;
  for (auto const& b : bins) out.push_back(b.delta);
  return out;
}

/// Equal, NaN equal to NaN.
template <class T>
void expectSameValues(std::vector<T> const& actual, std::vector<T> const& expected) {
  ASSERT_EQ(actual.size(), expected.size());
  for (std::size_t i = 0; i < actual.size(); ++i) {
    if (std::isnan(expected[i]))
      EXPECT_TRUE(std::isnan(actual[i])) << "at " << i;
    else
      EXPECT_EQ(actual[i], expected[i]) << "at " << i;
  }
}

TEST(RasterGrid, AForwardCursorLandsWhereAStepByStepWalkWould) {
  // Uneven cells with repeated bounds, values between, on and beyond them, cursors anywhere.
  std::mt19937 random(3);
  std::uniform_int_distribution<int> width(0, 3);
  Raster1D<double> axis;
  double bound = 0.0;
  for (int k = 0; k < 300; ++k) axis.upperBounds.push_back(bound += width(random));
  std::uniform_int_distribution<std::size_t> position(0, axis.size() - 1);
  std::uniform_real_distribution<double> value(-5.0, bound + 5.0);
  for (int trial = 0; trial < 20000; ++trial) {
    std::size_t cursor = position(random);
    std::size_t last = position(random);
    if (cursor > last) std::swap(cursor, last);
    double const v = trial % 3 == 0 ? axis.upperBounds[position(random)] : value(random);
    std::size_t walk = cursor;
    while (walk != last && axis.upperBounds[walk] < v) ++walk;
    ASSERT_EQ(axis.advance(cursor, last, v), walk) << "cursor " << cursor << ", last " << last << ", value " << v;
  }
  EXPECT_EQ(axis.advance(7, 90, kNaN), 7u);
  EXPECT_EQ(axis.cellOf(-1.0), 0u);
  EXPECT_EQ(axis.cellOf(bound + 1), axis.size());
}

TEST(RasterGrid, SegmentsStepByTheirWidthInTheAxisType) {
  std::vector<float> mobility;
  for (float x = 0.6f; x < 1.6f;) mobility.push_back(x += 0.3f);
  EXPECT_EQ(uppersOf(makeDeltaBins(ClosedInterval<float>(0.6f, 1.6f), kMobilityBinWidth)), mobility);
  ASSERT_EQ(mobility.size(), 4u);
  EXPECT_NEAR(mobility.back(), 1.8f, 1e-6f);

  auto const mz = makeDeltaBins(ClosedInterval<double>(100.0, 1700.0), kMzBinWidth);
  ASSERT_EQ(mz.size(), 32u);
  EXPECT_EQ(mz.front().upper, 150.0);
  EXPECT_EQ(mz.back().upper, 1700.0);
  EXPECT_TRUE(std::isnan(mz.front().delta));

  EXPECT_TRUE(makeDeltaBins(ClosedInterval<double>(0.0, 0.0), 50.0).empty());
  EXPECT_TRUE(makeDeltaBins(ClosedInterval<double>(5.0, 1.0), 50.0).empty());
  EXPECT_TRUE(makeDeltaBins(ClosedInterval<double>(100.0, std::numeric_limits<double>::infinity()), 50.0).empty());
  EXPECT_STREQ(DeltaBin<float>::type(), "mobility");
  EXPECT_STREQ(DeltaBin<double>::type(), "m/z");
}

TEST(RasterGrid, RetentionTimeCellsGroupVoxelSizeFramesWithBordersHalfwayBetween) {
  struct Case {
    std::vector<float> times;
    int voxelSize;
    float lowerBound;
    std::vector<float> uppers;
  };
  std::vector<Case> const cases{
      {{1, 2, 3, 4, 5}, 2, 0.9f, {2.5f, 4.5f, 5.1f}},
      {{1, 2, 3, 4, 5}, 1, 0.9f, {1.5f, 2.5f, 3.5f, 4.5f, 5.1f}},
      {{1, 2, 3, 4}, 2, 0.9f, {2.5f, 4.1f}},
      {{1, 2, 3, 4, 5}, 7, 0.9f, {5.1f}},
      {{42.5f}, 2, 42.5f - 0.1f, {42.5f + 0.1f}},
      {{}, 2, 0.0f, {}},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(testing::Message() << c.times.size() << " times, voxel size " << c.voxelSize);
    Raster1D<float> axis{{99.0f}, 99.0f};
    computeRasterRt(c.times, c.voxelSize, axis);
    EXPECT_EQ(axis.lowerBound, c.lowerBound);
    EXPECT_EQ(axis.upperBounds, c.uppers);
  }
  Raster1D<float> axis;
  EXPECT_EQ(messageOf<std::logic_error>([&] { computeRasterRt(std::vector<float>{1, 2}, 0, axis); }),
            "in computeRasterRt: voxel size below 1");
}

TEST(RasterGrid, GapsTakeTheSpacingOfTheSegmentBeforeAndLeadingGapsTheFirstMeasured) {
  std::vector<DeltaBin<double>> bins(6);
  bins[2].delta = 0.002;
  bins[4].delta = 0.001;
  auto logger = testLogger();
  std::string const log = capturedLog([&] { finalizeDeltas(bins, logger, kDefaultMzDelta); });
  expectSameValues(deltasOf(bins), {0.002, 0.002, 0.002, 0.002, 0.001, 0.001});
  EXPECT_EQ(log.find("WARN"), std::string::npos) << log;

  std::vector<DeltaBin<float>> unmeasured(3);
  std::string const warned = capturedLog([&] { finalizeDeltas(unmeasured, logger, kDefaultMobilityDelta); });
  expectSameValues(deltasOf(unmeasured), {0.0012f, 0.0012f, 0.0012f});
  EXPECT_TRUE(logged(warned, "WARN", kMobilityWarning)) << warned;

  std::vector<DeltaBin<double>> none;
  std::string const empty = capturedLog([&] { finalizeDeltas(none, logger, kDefaultMzDelta); });
  EXPECT_TRUE(logged(empty, "WARN", kMzWarning)) << empty;
  EXPECT_TRUE(none.empty());
}

TEST(RasterGrid, AxisBoundsStepByVoxelSizeTimesTheSpacingOfTheSegmentReached) {
  // One segment: bounds lo - d/2 + k n d up to the first at or above hi.
  Raster1D<double> axis;
  computeRaster(std::vector<DeltaBin<double>>{{100.0, 0.25}}, ClosedInterval<double>(1.0, 3.0), 2, axis);
  EXPECT_EQ(axis.lowerBound, 0.875);
  EXPECT_EQ(axis.upperBounds, (std::vector<double>{1.375, 1.875, 2.375, 2.875, 3.375}));

  // Once a bound passes into a segment of wider spacing, the step follows it.
  computeRaster(std::vector<DeltaBin<double>>{{2.0, 0.25}, {10.0, 1.0}}, ClosedInterval<double>(1.0, 5.0), 1, axis);
  EXPECT_EQ(axis.lowerBound, 0.875);
  EXPECT_EQ(axis.upperBounds, (std::vector<double>{1.125, 1.375, 1.625, 1.875, 2.125, 3.125, 4.125, 5.125}));

  // Past the last segment the step stays that of the last one.
  computeRaster(std::vector<DeltaBin<double>>{{1.5, 0.5}}, ClosedInterval<double>(1.0, 3.0), 1, axis);
  EXPECT_EQ(axis.upperBounds, (std::vector<double>{1.25, 1.75, 2.25, 2.75, 3.25}));

  computeRaster(std::vector<DeltaBin<double>>{}, ClosedInterval<double>(1.0, 3.0), 1, axis);
  EXPECT_TRUE(axis.upperBounds.empty());
  EXPECT_EQ(axis.lowerBound, 0.0);
}

TEST(RasterGrid, StepsThatCannotReachTheEndOfTheAxisAreLogicErrorsNotEndlessLoops) {
  Raster1D<double> axis;
  ClosedInterval<double> const interval(1.0, 3.0);
  struct Case {
    std::vector<DeltaBin<double>> bins;
    int voxelSize;
    std::string message;
  };
  std::vector<Case> const cases{
      {{{100.0, 0.0}}, 2, "in computeRaster: step does not advance the axis"},
      {{{1.5, 0.5}, {100.0, 0.0}}, 2, "in computeRaster: step does not advance the axis"},
      {{{100.0, -0.5}}, 2, "in computeRaster: step does not advance the axis"},
      {{{100.0, kNaN}}, 2, "in computeRaster: step does not advance the axis"},
      {{{100.0, 0.25}}, 0, "in computeRaster: voxel size below 1"},
      {{{100.0, 0.25}}, -3, "in computeRaster: voxel size below 1"},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.message);
    EXPECT_EQ(messageOf<std::logic_error>([&] { computeRaster(c.bins, interval, c.voxelSize, axis); }), c.message);
  }
  // A step too small for the magnitude of the value leaves it where it was.
  Raster1D<float> mobility;
  EXPECT_EQ(messageOf<std::logic_error>([&] {
              computeRaster(std::vector<DeltaBin<float>>{{1e9f, 1e-3f}}, ClosedInterval<float>(1e8f, 2e8f), 1, mobility);
            }),
            "in computeRaster: step does not advance the axis");
}

TEST(RasterGrid, TheScanMeasuresSpacingsWithinFramesAndSpectraOnly) {
  StructuredClusterContainer store;
  addCluster(store, {
                        // frame 1: mobility steps 0.02 and 0.08 (segment up to 0.9)
                        {1.0f, 0.70f, 100.0, 1}, {1.0f, 0.70f, 100.5, 1}, {1.0f, 0.70f, 101.0, 1},
                        {1.0f, 0.72f, 160.0, 1}, {1.0f, 0.72f, 160.25, 1}, {1.0f, 0.72f, 160.25, 2},
                        {1.0f, 0.72f, 160.75, 1}, {1.0f, 0.80f, 230.0, 1},
                        // frame 2: one mobility step of 0.01 (segment up to 1.2)
                        {2.0f, 1.00f, 205.0, 1}, {2.0f, 1.01f, 205.0, 1},
                    });
  // Shares frame time 2 with the first cluster; its single-spectrum frames measure nothing, and
  // the step from 0.70 to 0.71 across clusters and frames does not count.
  addCluster(store, {{2.0f, 0.71f, 120.0, 1}, {3.0f, 0.705f, 120.0, 1}});
  addCluster(store, {});

  std::set<float> times;
  auto mobBins = makeDeltaBins(ClosedInterval<float>(0.6f, 1.6f), kMobilityBinWidth);
  auto mzBins = makeDeltaBins(ClosedInterval<double>(100.0, 250.0), kMzBinWidth);
  findRaster(times, mobBins, mzBins, store);

  EXPECT_EQ(std::vector<float>(times.begin(), times.end()), (std::vector<float>{1.0f, 2.0f, 3.0f}));
  expectSameValues(deltasOf(mobBins), {0.72f - 0.70f, 1.01f - 1.00f, kNaNf, kNaNf});
  // The equal values 160.25 and 160.25 are no spacing.
  expectSameValues(deltasOf(mzBins), {0.5, 0.25, kNaN});
}

TEST(RasterGrid, TheStoreGivesAllThreeAxes) {
  StructuredClusterContainer store;
  addCluster(store, {{1.0f, 0.70f, 100.0, 1}, {1.0f, 0.75f, 100.0, 1}, {1.0f, 0.75f, 100.5, 1}, {2.0f, 0.75f, 100.0, 1}});
  addCluster(store, {{2.0f, 0.75f, 101.0, 1}, {3.0f, 0.75f, 101.0, 1}, {4.0f, 0.80f, 101.0, 1}});
  TimsRasterizationParams params;
  params.timsVoxelSzRt = 3;
  params.timsVoxelSzMob = 1;
  params.timsVoxelSzMz = 2;
  Raster raster;
  raster.voxelSzRt = 3;
  auto logger = testLogger();
  std::string const log = capturedLog([&] {
    findRaster(raster, store, ClosedInterval<float>(0.70f, 0.80f), ClosedInterval<double>(100.0, 101.0), params, logger);
  });
  EXPECT_EQ(raster.voxelSzRt, 3);
  // A frame time shared by two clusters counts once: times 1, 2, 3, 4.
  EXPECT_EQ(raster.rt.lowerBound, 0.9f);
  EXPECT_EQ(raster.rt.upperBounds, (std::vector<float>{3.5f, 4.1f}));

  float const d = 0.75f - 0.70f;
  EXPECT_EQ(raster.mob.lowerBound, 0.70f - d * 0.5f);
  ASSERT_EQ(raster.mob.size(), 3u);
  EXPECT_EQ(raster.mob.upperBounds[0], raster.mob.lowerBound + d);

  EXPECT_EQ(raster.mz.lowerBound, 99.75);
  EXPECT_EQ(raster.mz.upperBounds, (std::vector<double>{100.75, 101.75}));

  EXPECT_EQ(log.find("WARN"), std::string::npos) << log;
  EXPECT_TRUE(logged(log, "TRACE", "mobility raw deltas (upper 1/k0 | delta):")) << log;
  EXPECT_TRUE(logged(log, "TRACE", "m/z raw deltas (upper m/z | delta):")) << log;
  EXPECT_TRUE(logged(log, "TRACE", "150\t0.5")) << log;
}

TEST(RasterGrid, ClustersWithoutSpacingsTakeTheDefaultsWithAWarningEach) {
  // Every frame holds one spectrum of one peak.
  StructuredClusterContainer store;
  addCluster(store, {{5.0f, 0.9f, 500.0, 10}});
  addCluster(store, {{6.0f, 1.1f, 600.0, 10}});
  TimsRasterizationParams const params;
  Raster raster;
  auto logger = testLogger();
  std::string const log = capturedLog([&] {
    findRaster(raster, store, ClosedInterval<float>(0.9f, 1.1f), ClosedInterval<double>(500.0, 600.0), params, logger);
  });
  EXPECT_TRUE(logged(log, "WARN", kMobilityWarning)) << log;
  EXPECT_TRUE(logged(log, "WARN", kMzWarning)) << log;
  EXPECT_EQ(raster.rt.upperBounds, (std::vector<float>{6.1f}));  // one cell of two frames
  EXPECT_EQ(raster.mob.lowerBound, 0.9f - 0.0006f);
  EXPECT_EQ(raster.mz.lowerBound, 500.0 - 0.0025);
  EXPECT_GE(raster.mz.upperBounds.back(), 600.0);
  EXPECT_NEAR(raster.mz.upperBounds[1] - raster.mz.upperBounds[0], 0.01, 1e-9);

  // One cluster of one frame: one retention-time cell of 0.1 either side; the point intervals
  // give no segments and so no mobility or m/z cells.
  StructuredClusterContainer single;
  addCluster(single, {{7.0f, 1.0f, 300.0, 10}});
  Raster one;
  std::string const singleLog = capturedLog([&] {
    findRaster(one, single, ClosedInterval<float>(1.0f, 1.0f), ClosedInterval<double>(300.0, 300.0), params, logger);
  });
  EXPECT_EQ(one.rt.lowerBound, 7.0f - 0.1f);
  EXPECT_EQ(one.rt.upperBounds, (std::vector<float>{7.0f + 0.1f}));
  EXPECT_TRUE(one.mob.upperBounds.empty());
  EXPECT_TRUE(one.mz.upperBounds.empty());
  EXPECT_TRUE(logged(singleLog, "WARN", kMobilityWarning)) << singleLog;
  EXPECT_TRUE(logged(singleLog, "WARN", kMzWarning)) << singleLog;
}

TEST(RasterGrid, AnEmptyStoreGivesEmptyAxesAndBothWarnings) {
  StructuredClusterContainer const store;
  Raster raster;
  raster.rt = test::evenAxis(0.0f, 1.0f, 3);
  TimsRasterizationParams const params;
  auto logger = testLogger();
  std::string const log = capturedLog([&] {
    findRaster(raster, store, ClosedInterval<float>(0.0f, 0.0f), ClosedInterval<double>(0.0, 0.0), params, logger);
  });
  EXPECT_EQ(raster, Raster{});
  EXPECT_TRUE(logged(log, "WARN", kMobilityWarning)) << log;
  EXPECT_TRUE(logged(log, "WARN", kMzWarning)) << log;
}

TEST(RasterGrid, EqualMzValuesInOneSpectrumDoNotStopTheAxisFromEnding) {
  // The only neighbours of every spectrum have equal m/z: a spacing of 0 would make a step of 0.
  StructuredClusterContainer store;
  addCluster(store, {{1.0f, 0.8f, 400.0, 10}, {1.0f, 0.8f, 400.0, 20}, {2.0f, 0.8f, 402.0, 10}, {2.0f, 0.8f, 402.0, 5}});
  TimsRasterizationParams const params;
  Raster raster;
  auto logger = testLogger();
  std::string const log = capturedLog([&] {
    findRaster(raster, store, ClosedInterval<float>(0.8f, 0.8f), ClosedInterval<double>(400.0, 402.0), params, logger);
  });
  EXPECT_TRUE(logged(log, "WARN", kMzWarning)) << log;
  EXPECT_EQ(raster.mz.size(), 201u);
  EXPECT_GE(raster.mz.upperBounds.back(), 402.0);

  TimsRasterizationParams zero;
  zero.timsVoxelSzMz = 0;
  EXPECT_EQ(messageOf<std::logic_error>([&] {
              findRaster(raster, store, ClosedInterval<float>(0.8f, 0.8f), ClosedInterval<double>(400.0, 402.0), zero,
                         logger);
            }),
            "in computeRaster: voxel size below 1");
}

TEST(RasterGrid, SpacingsBelowTheFloorAreRaisedOnceWithAWarningSoThatTheAxisStaysAffordable) {
  // Two peaks a billionth of an m/z apart in one spectrum: that spacing would make the segment
  // of 500 hold 2.5e10 cells.
  StructuredClusterContainer store;
  addCluster(store, {{1.0f, 0.80f, 500.0, 10}, {1.0f, 0.80f, 500.0 + 1e-9, 10}, {1.0f, 0.79f, 500.002, 10},
                     {2.0f, 0.80f, 500.004, 10}});
  TimsRasterizationParams const params;
  Raster raster;
  auto logger = testLogger();
  std::string const log = capturedLog([&] {
    findRaster(raster, store, ClosedInterval<float>(0.79f, 0.80f), ClosedInterval<double>(500.0, 500.004), params,
               logger);
  });
  EXPECT_TRUE(logged(log, "WARN", "m/z raster: spacings below 1e-05 raised to it")) << log;
  EXPECT_EQ(log.find("mobility raster: spacings below"), std::string::npos) << log;
  // 0.004 m/z in steps of twice the floor, and the half step before the first value.
  EXPECT_EQ(raster.mz.size(), 201u);

  // A valid spacing stays as it was, and nothing is logged.
  std::vector<DeltaBin<double>> bins{{550.0, 0.002}, {600.0, 0.003}};
  std::string const quiet = capturedLog(
      [&] { floorDeltas(bins, ClosedInterval<double>(500.0, 600.0), 2, kMinMzDelta, logger); });
  EXPECT_EQ(deltasOf(bins), (std::vector<double>{0.002, 0.003}));
  EXPECT_EQ(quiet.find("WARN"), std::string::npos) << quiet;
}

TEST(RasterGrid, AWideIntervalRaisesTheFloorSoThatTheAxisKeepsItsCellCap) {
  // Fine spacings over the widest m/z interval the raster takes: the floor rises to the spacing
  // at which the axis has at most kMaxAxisCells cells.
  ClosedInterval<double> const wide(50.0, 1e5);
  std::vector<DeltaBin<double>> bins = makeDeltaBins(wide, kMzBinWidth);
  for (auto& bin : bins) bin.delta = 1e-4;
  auto logger = testLogger();
  std::string const log = capturedLog([&] { floorDeltas(bins, wide, 2, kMinMzDelta, logger); });
  double const floor = (1e5 - 50.0) / (2.0 * kMaxAxisCells);
  for (auto const& bin : bins) EXPECT_DOUBLE_EQ(bin.delta, floor);
  EXPECT_NE(log.find("m/z raster: spacings below"), std::string::npos) << log;
  Raster1D<double> axis;
  computeRaster(bins, wide, 2, axis);
  EXPECT_LE(static_cast<double>(axis.size()), kMaxAxisCells + 1.0);
}


/// What the scan of `store` measures on `threads` threads: the frame times as bit patterns (so
/// that -0 and +0 differ) and both spacing lists.
struct Scan {
  std::vector<std::uint32_t> times;
  std::vector<float> mob;
  std::vector<double> mz;
};
Scan scanOn(int threads, StructuredClusterContainer const& store) {
  std::set<float> times;
  auto mobBins = makeDeltaBins(ClosedInterval<float>(0.6f, 1.6f), kMobilityBinWidth);
  auto mzBins = makeDeltaBins(ClosedInterval<double>(100.0, 1700.0), kMzBinWidth);
  tbb::task_arena(threads).execute([&] { findRaster(times, mobBins, mzBins, store); });
  Scan scan{{}, deltasOf(mobBins), deltasOf(mzBins)};
  for (float t : times) scan.times.push_back(std::bit_cast<std::uint32_t>(t));
  return scan;
}

TEST(RasterGrid, TheScanOnSeveralThreadsMeasuresWhatOneThreadMeasures) {
  // Thousands of random clusters, so that the scan splits them among threads. The first one is
  // the largest (its part of the scan ends last) and has a frame at -0; the last one has a frame
  // at +0, an equal time: one thread keeps the first cluster's -0, and so must the merge of the
  // threads' parts, whichever part is done first.
  std::mt19937 random(5);
  std::uniform_real_distribution<float> mobility(0.6f, 1.6f);
  std::uniform_real_distribution<double> mz(100.0, 1700.0);
  std::uniform_int_distribution<int> frame(1, 400), frames(1, 4), spectra(1, 3), peaks(1, 6);
  auto randomCluster = [&](int frameCount) {
    std::vector<TestPeak> cluster;
    int const first = frame(random);
    for (int f = 0; f < frameCount; ++f) {
      auto const rt = static_cast<float>(first + f) * 0.5f;
      int const n = spectra(random);
      for (int s = 0; s < n; ++s) {
        float const mob = mobility(random);
        double at = mz(random);
        int const k = peaks(random);
        for (int p = 0; p < k; ++p, at += 0.001 * static_cast<double>(peaks(random)))
          cluster.push_back({rt, mob, at, 1.0f});
      }
    }
    return cluster;
  };
  StructuredClusterContainer store;
  std::vector<TestPeak> first = randomCluster(3000);
  first.push_back({-0.0f, 1.0f, 500.0, 1.0f});
  addCluster(store, first);
  for (int c = 0; c < 6000; ++c) addCluster(store, randomCluster(frames(random)));
  addCluster(store, {{0.0f, 1.0f, 600.0, 1.0f}});

  Scan const one = scanOn(1, store);
  ASSERT_FALSE(one.times.empty());
  EXPECT_EQ(one.times.front(), std::bit_cast<std::uint32_t>(-0.0f)) << "the first cluster's zero is kept";
  for (int threads : {2, 8}) {
    Scan const several = scanOn(threads, store);
    EXPECT_EQ(several.times, one.times) << threads << " threads";
    EXPECT_EQ(several.mob, one.mob) << threads << " threads";
    EXPECT_EQ(several.mz, one.mz) << threads << " threads";
  }
}

}  // namespace
}  // namespace qarn::algorithm::cluster_deisotoping
