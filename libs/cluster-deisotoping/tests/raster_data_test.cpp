// The raster data of one cluster: where each peak's intensity lands (its cell, the neighbouring
// m/z column and mobility row, shares dropped at the cluster's edges), the box sums and m/z
// windows of the images, the errors, and the agreement of the streaming ring of summed-area
// slices with the plain cube calculation on random clusters, also long ones.
#include <cluster-deisotoping/memory/custom_pool.hpp>
#include <cluster-deisotoping/raster/raster_cluster.hpp>
#include <cluster-deisotoping/raster/raster_data.hpp>
#include <cluster-deisotoping/store/structured_cluster_container.hpp>

#include <mavo/nodes/processing_event.hpp>

#include <opencv2/core.hpp>

#include "parameter_test_support.hpp"
#include "raster_test_support.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <memory>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

namespace qarn::algorithm::cluster_deisotoping {
namespace {

using test::addCluster;
using test::evenAxis;
using test::messageOf;
using test::TestPeak;

/// Retention-time cells (k, k + 1], mobility cells of 0.125 from 0.5, m/z cells of 1 from 100:
/// every centre and quarter is exact.
Raster testRaster() {
  Raster raster;
  raster.rt = evenAxis(0.0f, 1.0f, 40);
  raster.mob = evenAxis(0.5f, 0.125f, 16);
  raster.mz = evenAxis(100.0, 1.0, 20);
  raster.voxelSzRt = 2;
  return raster;
}

/// Centre of mobility cell k and of m/z cell k of the test raster.
float mobCentre(int k) { return 0.5f + 0.125f * static_cast<float>(k) + 0.0625f; }
double mzCentre(int k) { return 100.5 + k; }

/// Every box one cell wide: each pixel is its own cell's best m/z column times 100 / 8.
TimsRasterizationParams unitBoxes(int filterMz = 1) {
  TimsRasterizationParams p;
  p.timsFilterSzRt = p.timsFilterSzRt2 = 1;
  p.timsFilterSzMob = p.timsFilterSzMob2 = 1;
  p.timsFilterSzMz = filterMz;
  return p;
}

/// The raster data of one cluster of `peaks`.
struct Rasterised {
  StructuredClusterContainer store;
  std::shared_ptr<CustomPool> pool = std::make_shared<CustomPool>();
  Raster raster = testRaster();
  std::unique_ptr<RasterData> data;

  Rasterised(std::vector<TestPeak> const& peaks, TimsRasterizationParams const& params, bool check = false) {
    addCluster(store, peaks);
    data = std::make_unique<RasterData>(store.reader(0), raster, pool, params, check);
  }
  float intensity(int row, int column) const { return data->m_intensImg.mat.at<float>(row, column); }
  float mz(int row, int column) const { return data->m_mzImg.mat.at<float>(row, column); }
};

std::string eventOf(std::function<void()> const& call) {
  try {
    call();
  } catch (qarn::mavo::ProcessingEvent const& e) {
    return e.getName() + "|" + e.getInfo();
  }
  return "<no event>";
}

TEST(RasterData, ASinglePeakAtItsCellCentresGivesOnePixelOfTheScaledIntensity) {
  TimsRasterizationParams const defaults;
  Rasterised r({{3.5f, mobCentre(2), mzCentre(5), 144.0f}}, defaults);
  RasterData const& d = *r.data;
  ASSERT_EQ(d.m_intensImg.mat.rows, 1);
  ASSERT_EQ(d.m_intensImg.mat.cols, 1);
  EXPECT_EQ(d.m_intensImg.mat.type(), CV_32F);
  EXPECT_EQ(d.m_mzImg.mat.size(), d.m_intensImg.mat.size());
  // 100 / (2 · 2 · 2 · 3 · 3 · 2)
  EXPECT_FLOAT_EQ(r.intensity(0, 0), 144.0f * 100.0f / 144.0f);
  EXPECT_EQ(r.mz(0, 0), 0.0f);
  EXPECT_EQ(d.m_rtOffset, 3u);
  EXPECT_EQ(d.m_mobOffset, 2u);
  EXPECT_EQ(d.m_numPeaks, 1u);
  EXPECT_EQ(d.m_maxPeakIntensity, 144.0f);
  EXPECT_EQ(d.m_mzCenter, mzCentre(5));
  EXPECT_EQ(d.m_rtInterval, ClosedInterval<float>(3.5f, 3.5f));
  EXPECT_EQ(d.m_mzInterval, ClosedInterval<double>(mzCentre(5), mzCentre(5)));
  EXPECT_EQ(d.m_checkResult, 0u);
}

TEST(RasterData, APeakOffItsMzCentreSharesWithTheNearerColumnUnlessThatLiesOutsideTheCluster) {
  // The peak: row 0, mobility cell 0 at its centre, intensity 1000. A faint peak five frames
  // later widens the cluster's m/z cells without reaching row 0's box.
  struct Case {
    char const* name;
    double mz;
    double farMz;  // 0: no far peak
    int filterMz;
    float expected;
  };
  std::vector<Case> const cases{
      {"quarter above, next column in the cluster, 1-column window", mzCentre(0) + 0.25, mzCentre(2), 1, 750 * 12.5f},
      {"quarter above, next column in the cluster, 2-column window", mzCentre(0) + 0.25, mzCentre(2), 2, 1000 * 6.25f},
      {"quarter above in the cluster's last column", mzCentre(0) + 0.25, 0.0, 2, 750 * 6.25f},
      {"quarter below, column before in the cluster", mzCentre(1) - 0.25, mzCentre(0), 1, 750 * 12.5f},
      {"quarter below, column before, 2-column window", mzCentre(1) - 0.25, mzCentre(0), 2, 1000 * 6.25f},
      {"quarter below in the cluster's first column", mzCentre(1) - 0.25, mzCentre(3), 2, 750 * 6.25f},
      {"at the centre", mzCentre(1), mzCentre(3), 1, 1000 * 12.5f},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<TestPeak> peaks{{0.5f, mobCentre(0), c.mz, 1000.0f}};
    if (c.farMz != 0.0) peaks.push_back({5.5f, mobCentre(0), c.farMz, 1.0f});
    Rasterised r(peaks, unitBoxes(c.filterMz));
    EXPECT_FLOAT_EQ(r.intensity(0, 0), c.expected);
    // Both shares carry the peak's own offset from the middle of the cluster's m/z interval.
    EXPECT_FLOAT_EQ(r.mz(0, 0), static_cast<float>(c.mz - r.data->m_mzCenter));
  }
}

TEST(RasterData, APeakOffItsMobilityCentreSharesWithTheNearerRowUnlessThatLiesOutsideTheCluster) {
  float const quarter = 0.125f / 4;
  struct Case {
    char const* name;
    float mobility;
    std::vector<float> expected;  // columns 0..2 of row 0, in units of 12.5
  };
  std::vector<Case> const cases{
      {"quarter below the centre of the middle cell", mobCentre(1) - quarter, {250, 750, 0}},
      {"quarter above the centre of the middle cell", mobCentre(1) + quarter, {0, 750, 250}},
      {"at the centre", mobCentre(1), {0, 1000, 0}},
      {"quarter below the centre of the first cell", mobCentre(0) - quarter, {750, 0, 0}},
      {"quarter above the centre of the last cell", mobCentre(2) + quarter, {0, 0, 750}},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.name);
    // Faint peaks four frames later fix the cluster's mobility cells to 0..2.
    Rasterised r({{0.5f, c.mobility, mzCentre(0), 1000.0f},
                  {4.5f, mobCentre(0), mzCentre(0), 1.0f},
                  {4.5f, mobCentre(2), mzCentre(0), 1.0f}},
                 unitBoxes());
    ASSERT_EQ(r.data->m_intensImg.mat.cols, 3);
    for (int column = 0; column < 3; ++column) EXPECT_FLOAT_EQ(r.intensity(0, column), c.expected[column] * 12.5f);
  }
}

TEST(RasterData, FramesOfOneRetentionTimeCellAddUpInOneRow) {
  Rasterised r({{0.25f, mobCentre(0), mzCentre(0), 100.0f},
                {0.75f, mobCentre(0), mzCentre(0), 30.0f},
                {1.5f, mobCentre(0), mzCentre(0), 7.0f}},
               unitBoxes());
  ASSERT_EQ(r.data->m_intensImg.mat.rows, 2);
  EXPECT_FLOAT_EQ(r.intensity(0, 0), 130.0f * 12.5f);
  EXPECT_FLOAT_EQ(r.intensity(1, 0), 7.0f * 12.5f);
  EXPECT_EQ(r.data->m_numPeaks, 3u);
  EXPECT_EQ(r.data->m_maxPeakIntensity, 100.0f);
}

TEST(RasterData, TheRawPeaksGiveTheClusterTheirIntensityWeightedMz) {
  // Peaks off their cell centres over two m/z cells and two frames: the raster's m/z codes are
  // means over windows of cells, the raw peaks keep their own m/z.
  TimsRasterizationParams const defaults;
  Rasterised r({{0.5f, mobCentre(2), 104.37, 10.0f},
                {0.5f, mobCentre(2), 104.81, 30.0f},
                {1.5f, mobCentre(2), 104.52, 5.0f},
                {1.5f, mobCentre(2), 105.1, 2.0f}},
               defaults);
  double const expected = (104.37 * 10 + 104.81 * 30 + 104.52 * 5 + 105.1 * 2) / 47;
  RasterCluster const c(std::move(*r.data), r.pool, defaults, std::make_shared<Raster const>(r.raster), 1);
  EXPECT_NEAR(c.getRawMzCentroid(), expected, 1e-12);
}

TEST(RasterData, ANeighbourMergedOutsideTheApexDoesNotPullTheRawMz) {
  // The cluster's own ion rises and falls over frames 0..4 at 110.0; a neighbour merged into the
  // cluster lies a few ppm away in later frames. The centroid of all raw peaks is pulled towards
  // it; the cluster keeps the centroid of the cells around its apex when the two clearly differ.
  TimsRasterizationParams const params = unitBoxes();
  double const own = 110.0;
  struct Case {
    char const* name;
    double neighbourPpm;
    float neighbourIntensity;
    double apexSpreadPpm;
    bool expectCore;
  };
  std::vector<Case> const cases{
      {"a neighbour 20 ppm off pulls the centroid: the core's is kept", 20.0, 300.0f, 0.0, true},
      {"a neighbour 20 ppm below, the same", -20.0, 300.0f, 0.0, true},
      {"a faint neighbour pulls under 3 ppm: the centroid of all peaks stays", 20.0, 5.0f, 0.0, false},
      {"a core scattered more than the pull: the centroid of all peaks stays", 40.0, 300.0f, 60.0, false},
      {"no neighbour: the centroid of all peaks stays", 0.0, 0.0f, 0.0, false},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<TestPeak> peaks;
    float const profile[] = {100.0f, 400.0f, 1000.0f, 400.0f, 100.0f};
    for (int k = 0; k < 5; ++k) peaks.push_back({0.5f + static_cast<float>(k), mobCentre(3), own, profile[k]});
    // The apex cell also holds two faint peaks symmetric around the ion, `apexSpreadPpm` away.
    double const spread = c.apexSpreadPpm * 1e-6 * own;
    if (spread > 0.0) {
      peaks.push_back({2.5f, mobCentre(3), own - spread, 500.0f});
      peaks.push_back({2.5f, mobCentre(3), own + spread, 500.0f});
    }
    double const neighbour = own * (1.0 + c.neighbourPpm * 1e-6);
    if (c.neighbourIntensity > 0.0f) {
      for (int k = 7; k < 10; ++k) peaks.push_back({0.5f + static_cast<float>(k), mobCentre(3), neighbour, c.neighbourIntensity});
    }
    double weight = 0.0, weighted = 0.0, coreWeight = 0.0, coreWeighted = 0.0;
    for (TestPeak const& peak : peaks) {
      weight += peak.intensity;
      weighted += peak.intensity * peak.mz;
      if (peak.rt == 2.5f) {
        coreWeight += peak.intensity;
        coreWeighted += peak.intensity * peak.mz;
      }
    }
    Rasterised r(peaks, params);
    RasterCluster const cluster(std::move(*r.data), r.pool, params, std::make_shared<Raster const>(r.raster), 1);
    double const expected = c.expectCore ? coreWeighted / coreWeight : weighted / weight;
    EXPECT_NEAR(cluster.getRawMzCentroid(), expected, 1e-9);
    if (c.expectCore) {
      EXPECT_NEAR(cluster.getRawMzCentroid(), own, 1e-9);
    }
  }
}

TEST(RasterData, PixelsSumABoxOfCellsAndTakeTheMostIntenseMzWindow) {
  // Default boxes: 3 retention-time rows, 3 mobility columns, a window of 2 m/z columns.
  TimsRasterizationParams const defaults;
  float const scale = 100.0f / 144.0f;
  Rasterised r({{0.5f, mobCentre(0), mzCentre(0), 10.0f},
                {1.5f, mobCentre(1), mzCentre(0), 20.0f},
                {1.5f, mobCentre(1), mzCentre(1), 40.0f},
                {2.5f, mobCentre(2), mzCentre(5), 80.0f},
                {6.5f, mobCentre(0), mzCentre(5), 1.0f}},
               defaults);
  double const centre = r.data->m_mzCenter;
  EXPECT_EQ(centre, (mzCentre(0) + mzCentre(5)) / 2);
  // Row 0, column 0: cells rows 0..1 × columns 0..1 hold 10 and 20 at m/z column 0, 40 at 1;
  // the window of columns 0..1 beats the one of 4..5 (nothing there).
  EXPECT_FLOAT_EQ(r.intensity(0, 0), 70.0f * scale);
  EXPECT_FLOAT_EQ(r.mz(0, 0), static_cast<float>((30.0 * (mzCentre(0) - centre) + 40.0 * (mzCentre(1) - centre)) / 70.0));
  // Row 1, column 2: the 80 at m/z column 5 outweighs the 20 + 40 at columns 0..1.
  EXPECT_FLOAT_EQ(r.intensity(1, 2), 80.0f * scale);
  EXPECT_FLOAT_EQ(r.mz(1, 2), static_cast<float>(mzCentre(5) - centre));
  // Row 5 (six frames after the first) holds only the faint peak, one row away.
  EXPECT_FLOAT_EQ(r.intensity(5, 0), 1.0f * scale);
  EXPECT_EQ(r.intensity(4, 1), 0.0f);
}

TEST(RasterData, ABoxSumAtOrBelowTheThresholdLeavesBothPixelsZero) {
  Rasterised r({{0.5f, mobCentre(0), mzCentre(0), 1e-6f}, {5.5f, mobCentre(0), mzCentre(2), 1000.0f}}, unitBoxes());
  EXPECT_EQ(r.intensity(0, 0), 0.0f);
  EXPECT_EQ(r.mz(0, 0), 0.0f);
  EXPECT_FLOAT_EQ(r.intensity(5, 0), 1000.0f * 12.5f);
  EXPECT_FLOAT_EQ(r.mz(5, 0), 1.0f);
}

TEST(RasterData, AClusterWithoutPeaksGivesAnEmptyObject) {
  TimsRasterizationParams broken;
  broken.timsFilterSzRt2 = 9;  // refused only when there are peaks to rasterise
  auto pool = std::make_shared<CustomPool>();
  Raster const raster = testRaster();

  RasterData const none(StructuredClusterReader(), raster, pool, broken, true);
  EXPECT_TRUE(none.m_intensImg.mat.empty());
  EXPECT_TRUE(none.m_mzImg.mat.empty());
  EXPECT_EQ(none.m_intensImg.buffer(), nullptr);
  EXPECT_EQ(none.m_rtOffset, 0u);
  EXPECT_EQ(none.m_numPeaks, 0u);
  EXPECT_EQ(none.m_mzCenter, 0.0);
  EXPECT_EQ(none.m_rtInterval.lower, std::numeric_limits<float>::lowest());
  EXPECT_EQ(none.m_mzInterval.upper, std::numeric_limits<double>::max());

  StructuredClusterContainer store;
  addCluster(store, {});
  RasterData const empty(store.reader(0), raster, pool, broken, false);
  EXPECT_TRUE(empty.m_intensImg.mat.empty());
  EXPECT_TRUE(pool->chunks().empty());
}

TEST(RasterData, SecondFilterSizesAboveTheFirstAreAProcessingEvent) {
  StructuredClusterContainer store;
  addCluster(store, {{0.5f, mobCentre(0), mzCentre(0), 10.0f}});
  Raster const raster = testRaster();
  auto pool = std::make_shared<CustomPool>();
  TimsRasterizationParams rt;
  rt.timsFilterSzRt2 = 4;
  TimsRasterizationParams mob;
  mob.timsFilterSzMob2 = 4;
  for (auto const* params : {&rt, &mob}) {
    EXPECT_EQ(eventOf([&] { RasterData(store.reader(0), raster, pool, *params, false); }), "filterSzError|");
  }
  TimsRasterizationParams zero;
  zero.timsFilterSzMz = 0;
  EXPECT_EQ(messageOf<std::logic_error>([&] { RasterData(store.reader(0), raster, pool, zero, false); }),
            "in RasterData: sizes below 1");
  // The self-check needs equal sizes.
  TimsRasterizationParams smaller;
  smaller.timsFilterSzRt2 = 1;
  EXPECT_EQ(messageOf<std::logic_error>([&] { RasterData(store.reader(0), raster, pool, smaller, true); }),
            "RasterData::_calculateSimple: filter sizes may not differ");
  EXPECT_NO_THROW(RasterData(store.reader(0), raster, pool, smaller, false));
}

TEST(RasterData, AClusterReachingPastTheRasterIsALogicError) {
  StructuredClusterContainer store;
  addCluster(store, {{0.5f, mobCentre(0), mzCentre(0), 10.0f}, {3.5f, mobCentre(3), mzCentre(3), 10.0f}});
  struct Case {
    char const* name;
    void (*shrink)(Raster&);
    std::string message;
  };
  std::vector<Case> const cases{
      {"RT", [](Raster& r) { r.rt = evenAxis(0.0f, 1.0f, 3); }, "RT raster too small"},
      {"mobility", [](Raster& r) { r.mob = evenAxis(0.5f, 0.125f, 3); }, "mobility raster too small"},
      {"m/z", [](Raster& r) { r.mz = evenAxis(100.0, 1.0, 3); }, "M/Z raster too small"},
      {"empty m/z axis", [](Raster& r) { r.mz = Raster1D<double>{}; }, "M/Z raster too small"},
      {"RT before m/z",
       [](Raster& r) {
         r.mz = evenAxis(100.0, 1.0, 3);
         r.rt = evenAxis(0.0f, 1.0f, 3);
       },
       "RT raster too small"},
  };
  auto pool = std::make_shared<CustomPool>();
  TimsRasterizationParams const params;
  for (Case const& c : cases) {
    SCOPED_TRACE(c.name);
    Raster raster = testRaster();
    c.shrink(raster);
    EXPECT_EQ(messageOf<std::logic_error>([&] { RasterData(store.reader(0), raster, pool, params, false); }), c.message);
  }
  // Nothing is kept of a failed object.
  for (auto const& chunk : pool->chunks()) EXPECT_TRUE(chunk.available);
}

// --- the ring of summed-area slices against the plain cubes --------------------------------------

/// A random cluster inside the test raster: `rtCells` retention-time cells from a random start,
/// two frames per cell (some missing), a few spectra per frame and a few peaks per spectrum at
/// random positions within their cells.
std::vector<TestPeak> randomCluster(std::mt19937& random, int rtCells) {
  std::uniform_int_distribution<int> startRt(0, 39 - rtCells);
  std::uniform_int_distribution<int> startMob(0, 9);
  std::uniform_int_distribution<int> startMz(0, 12);
  std::uniform_int_distribution<int> count(1, 4);
  std::uniform_real_distribution<float> unit(0.02f, 0.98f);
  std::uniform_real_distribution<double> mzUnit(0.0, 6.0);
  std::uniform_real_distribution<float> intensity(1.0f, 1000.0f);
  std::bernoulli_distribution skip(0.2);

  int const rt0 = startRt(random);
  int const mob0 = startMob(random);
  double const mz0 = 100.0 + startMz(random) + 0.01;
  std::vector<TestPeak> peaks;
  for (int cell = 0; cell < rtCells; ++cell) {
    for (float within : {0.3f, 0.8f}) {
      if (skip(random) && !peaks.empty()) continue;
      float const rt = static_cast<float>(rt0 + cell) + within;
      std::vector<float> mobilities;
      for (int s = count(random); s > 0; --s) mobilities.push_back(0.5f + 0.125f * (mob0 + 5 * unit(random)));
      std::sort(mobilities.begin(), mobilities.end());
      mobilities.erase(std::unique(mobilities.begin(), mobilities.end(),
                                   [](float a, float b) { return b - a < 0.0001f; }),
                       mobilities.end());
      for (float mobility : mobilities)
        for (int k = count(random); k > 0; --k) peaks.push_back({rt, mobility, mz0 + mzUnit(random), intensity(random)});
    }
  }
  return peaks;
}

TEST(RasterDataSelfCheck, RandomClustersGiveTheSameImagesAsThePlainCubes) {
  struct Sizes {
    int rt;
    int mob;
    int mz;
  };
  std::vector<Sizes> const sizes{{3, 3, 2}, {1, 1, 1}, {2, 4, 3}, {5, 2, 1}, {4, 3, 4}};
  std::mt19937 random(20240611);
  for (Sizes const& s : sizes) {
    TimsRasterizationParams params;
    params.timsFilterSzRt = params.timsFilterSzRt2 = s.rt;
    params.timsFilterSzMob = params.timsFilterSzMob2 = s.mob;
    params.timsFilterSzMz = s.mz;
    for (int trial = 0; trial < 8; ++trial) {
      SCOPED_TRACE(testing::Message() << "filters " << s.rt << "/" << s.mob << "/" << s.mz << ", trial " << trial);
      std::vector<TestPeak> const peaks = randomCluster(random, 1 + trial % 6);
      Rasterised r(peaks, params, true);
      EXPECT_EQ(r.data->m_checkResult, 0u);
      EXPECT_EQ(r.data->m_numPeaks, peaks.size());
      float maxIntensity = 0;
      for (auto const& p : peaks) maxIntensity = std::max(maxIntensity, p.intensity);
      EXPECT_EQ(r.data->m_maxPeakIntensity, maxIntensity);
      EXPECT_GT(cv::sum(r.data->m_intensImg.mat)[0], 0.0);
    }
  }
}

TEST(RasterDataSelfCheck, ClustersLongerThanTheRefreshPeriodAgreeToo) {
  // Ring size 4 (filter 3): the oldest slice is subtracted every 12 retention-time cells.
  std::mt19937 random(77);
  for (int rtCells : {13, 25, 38}) {
    SCOPED_TRACE(rtCells);
    TimsRasterizationParams const defaults;
    Rasterised r(randomCluster(random, rtCells), defaults, true);
    EXPECT_EQ(r.data->m_checkResult, 0u);
    EXPECT_GE(r.data->m_intensImg.mat.rows, rtCells);
  }
}

TEST(RasterDataSelfCheck, TheImageBuffersComeFromTheAllocatorAndGoBack) {
  std::mt19937 random(5);
  auto pool = std::make_shared<CustomPool>();
  StructuredClusterContainer store;
  addCluster(store, randomCluster(random, 10));
  Raster const raster = testRaster();
  TimsRasterizationParams const params;
  {
    RasterData const d(store.reader(0), raster, pool, params, true);
    EXPECT_EQ(d.m_intensImg.getPool(), pool);
    std::size_t held = 0;
    for (auto const& chunk : pool->chunks()) held += chunk.available ? 0 : 1;
    EXPECT_EQ(held, 2u);  // the two images; cubes and reference images are back
  }
  for (auto const& chunk : pool->chunks()) EXPECT_TRUE(chunk.available);
}

}  // namespace
}  // namespace qarn::algorithm::cluster_deisotoping
