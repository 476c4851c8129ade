// Raster clusters as they are built: the apex, the 16-bit m/z codes, the cut-off of the border,
// the m/z filtering, the m/z centroid and image interval, the split parts, the smoothing for
// splitting, the transfer into the container's pool with the 16-bit intensities, the order and
// the common cells of two clusters.
#include <cluster-deisotoping/raster/raster_cluster.hpp>

#include <opencv2/core.hpp>

#include "parameter_test_support.hpp"
#include "raster_cluster_test_support.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

namespace qarn::algorithm::cluster_deisotoping {
namespace {

using test::ClusterSpec;
using test::messageOf;
using test::mobCentre;
using test::RasterClusterFixture;
using test::Rows;
using test::rtCentre;
using test::valuesOf;

/// The m/z of code c of a cluster.
double decoded(RasterCluster const& c, double code) { return code * c.mzScale() + c.mzBase(); }

// A block's range is half-open: a pointer just past its capacity does not count as inside. An
// image that stayed in the working pool therefore fails this test, which is how the transfer tests
// tell a moved buffer from one left behind.
bool insidePool(MemoryPool const& pool, void const* p) {
  for (MemoryPool::BlockInfo const& block : pool.blocks())
    if (p >= static_cast<void const*>(block.data) && p < static_cast<void const*>(block.data + block.capacity))
      return true;
  return false;
}

// Holds when no chunk is in use, so it is true for a pool without chunks as well. It says
// something about returned buffers only once the images that borrowed from the pool are gone or
// have been moved elsewhere.
bool allChunksIdle(CustomPool const& pool) {
  for (CustomPool::Chunk const& chunk : pool.chunks())
    if (!chunk.available) return false;
  return true;
}

TEST(RasterCluster, AWholeClusterTakesItsApexCodesAndCentroidFromTheRasterData) {
  RasterClusterFixture f;
  ClusterSpec spec;
  // The apex is the first of the two pixels of 40. The two pixels without intensity hold the
  // extreme offsets: they set the code range but not the centroid or the image interval.
  spec.intensity = {{10, 40, 0}, {40, 20, 0}};
  // The range runs from -0.2 to 0.5 and is 0.7 wide, so offset -0.1 lies 0.1 above the base and
  // gets a code near 0.1 / 0.7 * 65535 = 9362, and offset 0.1 gets one near 28086.
  spec.mzOffset = {{-0.1f, 0.2f, 0.5f}, {0.0f, 0.1f, -0.2f}};
  spec.rtOffset = 3;
  spec.mobOffset = 2;
  RasterCluster const c = f.cluster(spec);

  EXPECT_EQ(c.apexRow(), 0);
  EXPECT_EQ(c.apexCol(), 1);
  EXPECT_EQ(c.getApexIntensity(), 40.0f);
  EXPECT_EQ(c.intensScale(), 0.0);
  EXPECT_FALSE(c.enforce);
  EXPECT_EQ(c.intensImg().mat.type(), CV_32F);
  EXPECT_EQ(c.rtOffset(), 3u);
  EXPECT_EQ(c.mobOffset(), 2u);

  // The smallest offset is code 0, the largest 65535, the others in between.
  Rows const codes = valuesOf(c.mzImg().mat);
  EXPECT_EQ(codes[1][2], 0.0f);
  EXPECT_EQ(codes[0][2], 65535.0f);
  EXPECT_NEAR(codes[0][0], 0.1 / 0.7 * 65535, 1.0);
  EXPECT_NEAR(codes[1][1], 0.3 / 0.7 * 65535, 1.0);
  // The base is the float offset widened to double, which is not exactly -0.2. The expected values
  // repeat the same float arithmetic, including the subtraction in float for the scale, since the
  // comparison leaves only a few units in the last place.
  EXPECT_DOUBLE_EQ(c.mzBase(), 500.0 + static_cast<double>(-0.2f));
  EXPECT_DOUBLE_EQ(c.mzScale(), static_cast<double>(0.5f - -0.2f) / 65535);

  double const step = c.mzScale();
  // The weighted offsets add up to -1 + 8 + 0 + 2 = 9, and 9 / 110 gives about 500.0818. The
  // tolerance is one code step, about 0.00001, because the m/z values are read back from rounded
  // codes.
  EXPECT_NEAR(c.getMzCentroid(), 500.0 + (-0.1 * 10 + 0.2 * 40 + 0.0 * 40 + 0.1 * 20) / 110, step);
  ClosedInterval<double> const image = c.getIntervalMz(false);
  EXPECT_NEAR(image.lower, 499.9, step);
  EXPECT_NEAR(image.upper, 500.2, step);
  EXPECT_NEAR(c.getApex4D(false).mz, 500.2, step);
  // With true the intervals are not those of the image: 499 to 501 here against 499.9 to 500.2
  // from the pixels with intensity.
  EXPECT_EQ(c.getIntervalMz(true), ClosedInterval<double>(499.0, 501.0));
  EXPECT_EQ(c.getIntervalRt(true), ClosedInterval<float>(1.0f, 2.0f));
  // The apex is at row 0 and column 1 of the image, so with offsets 3 and 2 it lies in raster row
  // 0 + 3 = 3 and raster column 1 + 2 = 3.
  EXPECT_EQ(c.getApex2D(), (Point2D{rtCentre(3), mobCentre(3)}));
  EXPECT_EQ(c.numPeaks(), 12u);
}

// A range of width zero cannot be spread over the codes without dividing by zero. Scale 0 with
// code 0 decodes to 0 * 0 + base, so the base alone carries the m/z.
TEST(RasterCluster, EqualMzOffsetsGiveCodesZeroWithScaleZeroAndDecodeToThatMz) {
  RasterClusterFixture f;
  // Both offsets are exact in float and in double, which allows exact comparisons below instead of
  // a tolerance of one code step.
  for (float const offset : {0.25f, 0.0f}) {
    SCOPED_TRACE(offset);
    ClusterSpec spec;
    spec.intensity = {{3, 9}, {1, 0}};
    spec.mzOffset = {{offset, offset}, {offset, offset}};
    RasterCluster const c = f.cluster(spec);
    EXPECT_EQ(valuesOf(c.mzImg().mat), (Rows{{0, 0}, {0, 0}}));
    EXPECT_EQ(c.mzScale(), 0.0);
    double const mz = 500.0 + offset;
    EXPECT_EQ(c.getMzCentroid(), mz);
    EXPECT_EQ(c.getIntervalMz(false), ClosedInterval<double>(mz, mz));
    EXPECT_EQ(c.getApex4D(false).mz, mz);
  }
}

// The limit is the fraction times the apex, 0.5 * 10 = 5, and a pixel equal to it still counts.
// The images are cropped to the bounding rectangle of those pixels; weaker pixels inside the
// rectangle keep their values.
TEST(RasterCluster, TheCutOffCropsBothImagesToTheCellsReachingTheFractionOfTheApex) {
  RasterClusterFixture f;
  ClusterSpec spec;
  spec.intensity = {{1, 1, 1, 1, 1}, {1, 6, 1, 1, 1}, {1, 1, 10, 5, 1}, {1, 1, 1, 1, 1}};
  spec.mzOffset = {{0, 1, 2, 3, 4}, {5, 6, 7, 8, 9}, {10, 11, 12, 13, 14}, {15, 16, 17, 18, 19}};
  spec.rtOffset = 4;
  spec.mobOffset = 6;
  RasterCluster const whole = f.cluster(spec);
  EXPECT_EQ(valuesOf(whole.intensImg().mat), spec.intensity) << "fraction 0 leaves the images as they are";

  // The parameters are read when a cluster is built, so the cluster built before this line keeps
  // its full images and serves as the reference.
  f.params.timsCutoffFraction = 0.5f;
  RasterCluster const cut = f.cluster(spec);
  // Pixels of at least 5: (1, 1), (2, 2), (2, 3): rows 1..2, columns 1..3.
  EXPECT_EQ(valuesOf(cut.intensImg().mat), (Rows{{6, 1, 1}, {1, 10, 5}}));
  // The codes of the cropped image still refer to the offset range 0 to 19 of the whole one. A
  // range taken afresh from the remaining offsets 6 to 13 would give other codes, for instance 0
  // instead of about 20695 for offset 6.
  Rows const codes = valuesOf(whole.mzImg().mat);
  EXPECT_EQ(valuesOf(cut.mzImg().mat), (Rows{{codes[1][1], codes[1][2], codes[1][3]},
                                               {codes[2][1], codes[2][2], codes[2][3]}}));
  // Cropping one row and one column moves the offsets from 4 to 5 and from 6 to 7, while the apex
  // moves from (2, 2) to (1, 1) in the image. The sums stay the same, so the apex keeps its place
  // in the raster.
  EXPECT_EQ(cut.rtOffset(), 5u);
  EXPECT_EQ(cut.mobOffset(), 7u);
  EXPECT_EQ(cut.apexRow(), 1);
  EXPECT_EQ(cut.apexCol(), 1);
  EXPECT_EQ(cut.getApex2D(), whole.getApex2D());
  // The interval runs between the outer borders of the rows and not between their centres: the two
  // rows from raster row 5 on span two units, 5.5 to 7.5.
  EXPECT_EQ(cut.getIntervalRt(false), ClosedInterval<float>(5.5f, 7.5f));
}

// Pixels without intensity contribute nothing to the mean, yet they receive one if a neighbour has
// intensity. Were they counted, the single code 65535 in the first case would be diluted by the
// zeros around it.
TEST(RasterCluster, MzFilteringGivesEveryPixelTheRoundedMeanCodeOfItsIntensityBearingNeighbours) {
  RasterClusterFixture f;
  {
    SCOPED_TRACE("an isolated pixel");
    ClusterSpec spec;
    spec.intensity = Rows(5, std::vector<float>(5, 0.0f));
    spec.intensity[2][2] = 7;
    spec.mzOffset = Rows(5, std::vector<float>(5, 0.0f));
    spec.mzOffset[2][2] = 0.5f;
    Rows plain(5, std::vector<float>(5, 0.0f));
    plain[2][2] = 65535;
    EXPECT_EQ(valuesOf(f.cluster(spec).mzImg().mat), plain) << "kernel 1 changes nothing";

    f.params.timsKSizeMz = 3;
    Rows spread(5, std::vector<float>(5, 0.0f));
    for (int r = 1; r <= 3; ++r)
      for (int c = 1; c <= 3; ++c) spread[r][c] = 65535;
    EXPECT_EQ(valuesOf(f.cluster(spec).mzImg().mat), spread);
    // The parameters belong to the fixture and outlive this block. The next block first needs an
    // unfiltered code, so the kernel has to be back at 1.
    f.params.timsKSizeMz = 1;
  }
  {
    SCOPED_TRACE("three pixels");
    ClusterSpec spec;
    spec.intensity = Rows(5, std::vector<float>(5, 0.0f));
    spec.mzOffset = Rows(5, std::vector<float>(5, 0.0f));
    // The three pixels are corners of the 3 × 3 block around (1, 1), so that pixel sees them all
    // although it has no intensity itself. Their codes are 65535, 0 and about 28086, which gives a
    // mean of about 31207.
    spec.intensity[0][0] = spec.intensity[0][2] = spec.intensity[2][0] = 1;
    spec.mzOffset[0][0] = 0.7f;
    spec.mzOffset[2][0] = 0.3f;
    // Read before the kernel is widened, so this is the pixel's own code, free of any averaging.
    float const c20 = valuesOf(f.cluster(spec).mzImg().mat)[2][0];
    f.params.timsKSizeMz = 3;
    Rows const filtered = valuesOf(f.cluster(spec).mzImg().mat);
    EXPECT_EQ(filtered[1][1], std::round((65535.0 + 0.0 + c20) / 3.0)) << "all three in its neighbourhood";
    // The neighbourhood of (3, 0) is clipped at the left border to rows 2 to 4 and columns 0 and
    // 1, where (2, 0) is the one pixel with intensity. The mean of a single code is that code.
    EXPECT_EQ(filtered[3][0], c20) << "one in its neighbourhood";
    EXPECT_EQ(filtered[4][4], 0.0f) << "none in its neighbourhood";
    EXPECT_EQ(filtered[0][2], 0.0f) << "a pixel with intensity takes its neighbours' mean too";
  }
}

TEST(RasterCluster, AClusterWithoutIntensityAboveTheLimitHasCentroidZeroAndImageIntervalZero) {
  RasterClusterFixture f;
  ClusterSpec spec;
  // These intensities are positive but too small to count, so there is no weight to divide by. The
  // centroid is then plainly 0.0 and not the base near 500, which lets a caller recognise the
  // case.
  spec.intensity = {{1e-5f, 1e-5f}, {0.0f, 1e-5f}};
  spec.mzOffset = {{0.1f, 0.2f}, {0.3f, 0.4f}};
  RasterCluster const c = f.cluster(spec);
  EXPECT_EQ(c.getMzCentroid(), 0.0);
  EXPECT_EQ(c.getIntervalMz(false), ClosedInterval<double>(0.0, 0.0));
}

TEST(RasterCluster, RasterDataWithoutTwoEqualFloatImagesOrOutsideTheRasterIsRefused) {
  RasterClusterFixture f;
  ClusterSpec spec;
  spec.intensity = {{1, 2, 3}, {4, 5, 6}};
  struct Case {
    std::string name;
    std::function<void(RasterData&)> breakIt;
  };
  // Each case damages one aspect of otherwise valid data. The data is built anew for every case
  // because the constructor takes it by move.
  std::vector<Case> const cases = {
      {"no images", [](RasterData& d) { d.m_intensImg = OcvMat(); d.m_mzImg = OcvMat(); }},
      {"16-bit intensities", [&](RasterData& d) { d.m_intensImg = OcvMat(2, 3, CV_16U, f.work, 0.0); }},
      {"16-bit m/z offsets", [&](RasterData& d) { d.m_mzImg = OcvMat(2, 3, CV_16U, f.work, 0.0); }},
      {"sizes differ", [&](RasterData& d) { d.m_mzImg = OcvMat(2, 2, CV_32F, f.work, 0.0); }},
      {"empty intensities", [&](RasterData& d) { d.m_intensImg = OcvMat(0, 3, CV_32F, f.work); }},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.name);
    RasterData d = f.data(spec);
    c.breakIt(d);
    EXPECT_EQ(messageOf<std::logic_error>([&] { RasterCluster(std::move(d), f.work, f.params, f.raster, 0); }),
              "error in _processRasterData");
  }

  // The image has two rows. From row 39 it would reach 39 + 2 = 41 rows and is refused, while from
  // row 38 it ends at 40 and still fits, so a cluster may touch the end of the raster.
  spec.rtOffset = 39;
  EXPECT_EQ(messageOf<std::logic_error>([&] { f.cluster(spec); }), "in RasterCluster: rt raster too small");
  spec.rtOffset = 38;
  EXPECT_NO_THROW(f.cluster(spec));
  // Three columns from offset 38 reach 41. The retention time offset stays at the value just
  // accepted, so the refusal can come only from the mobility axis.
  spec.mobOffset = 38;
  EXPECT_EQ(messageOf<std::logic_error>([&] { f.cluster(spec); }), "in RasterCluster: mobility raster too small");
  // Back to an offset that fits, so that the missing raster is the one thing wrong with the next
  // cluster.
  spec.mobOffset = 0;
  EXPECT_EQ(messageOf<std::runtime_error>([&] { RasterCluster(f.data(spec), f.work, f.params, nullptr, 0); }),
            "m_raster is null!");
  EXPECT_TRUE(allChunksIdle(*f.work)) << "the buffers of the refused clusters went back";
}

/// A float cluster of 3 × 4 pixels at (2, 5) and its label image.
struct SplitFixture : RasterClusterFixture {
  // Members are initialised in the order of declaration and after the base class, so the working
  // pool and the parameters exist before the source and the labels use them. On destruction the
  // images go first and the fixture's pools after them.
  RasterCluster source;
  OcvMat labels;
  StoreTable peaks;

  static ClusterSpec sourceSpec() {
    ClusterSpec spec;
    spec.intensity = {{1, 2, 0, 9}, {3, 8, 4, 9}, {0, 5, 6, 7}};
    spec.mzOffset = {{0.0f, 0.1f, 0.2f, 0.3f}, {0.4f, 0.5f, 0.6f, 0.7f}, {0.8f, 0.9f, 1.0f, 1.1f}};
    spec.rtOffset = 2;
    spec.mobOffset = 5;
    return spec;
  }
  SplitFixture() : source(cluster(sourceSpec())), labels(3, 4, CV_32S, work, 0.0) {
    // Label 1 takes the two left columns and label 2 the two right ones, except that (2, 3) has
    // label 0 and belongs to neither part. Its intensity 7 must not show up in a part whose
    // rectangle covers it.
    int const ids[3][4] = {{1, 1, 2, 2}, {1, 1, 2, 2}, {1, 1, 2, 0}};
    for (int r = 0; r < 3; ++r)
      for (int c = 0; c < 4; ++c) labels.mat.at<std::int32_t>(r, c) = ids[r][c];
    // The columns are retention time, mobility, m/z and intensity. The rows are unsorted, with the
    // extremes spread over different rows, so intervals taken from the first and last row would be
    // wrong.
    peaks.push_back(StoreTable::row_type(3.0f, 2.0f, 500.1, 50.0f));
    peaks.push_back(StoreTable::row_type(4.0f, 2.5f, 500.3, 80.0f));
    peaks.push_back(StoreTable::row_type(3.5f, 1.9f, 500.2, 20.0f));
  }
  // The cut-off is a fraction of the part's own apex, not of the source's. The peaks supply the
  // intervals, the peak count and the highest peak intensity, while the pixels come from the
  // source through the labels.
  RasterCluster part(int label, cv::Rect const& rect, float cutoff = 0.0f) const {
    return RasterCluster(source, labels, work, label, rect, cutoff, peaks, 77);
  }
};

TEST(RasterClusterSplitPart, KeepsThePixelsOfItsLabelInsideTheRectangleAndTheFiguresOfItsPeaks) {
  SplitFixture f;
  RasterCluster const p = f.part(2, cv::Rect(2, 0, 2, 3));
  EXPECT_EQ(valuesOf(p.intensImg().mat), (Rows{{0, 9}, {4, 9}, {6, 0}}));
  Rows const codes = valuesOf(f.source.mzImg().mat);
  // The codes are copied as they are, which is valid because the part takes over the scale and
  // base of the source. The pixel outside the label gets code 0 along with intensity 0.
  EXPECT_EQ(valuesOf(p.mzImg().mat), (Rows{{codes[0][2], codes[0][3]}, {codes[1][2], codes[1][3]}, {codes[2][2], 0}}));
  EXPECT_EQ(p.rtOffset(), 2u);
  EXPECT_EQ(p.mobOffset(), 7u);
  EXPECT_EQ(p.apexRow(), 0) << "the first of the two nines";
  EXPECT_EQ(p.apexCol(), 1);
  EXPECT_EQ(p.getApexIntensity(), 9.0f);
  EXPECT_EQ(p.mzScale(), f.source.mzScale());
  EXPECT_EQ(p.mzBase(), f.source.mzBase());
  EXPECT_EQ(p.getIntervalRt(true), ClosedInterval<float>(3.0f, 4.0f));
  EXPECT_EQ(p.getIntervalMob(true), ClosedInterval<float>(1.9f, 2.5f));
  EXPECT_EQ(p.getIntervalMz(true), ClosedInterval<double>(500.1, 500.3));
  // This figure comes from the peak table, where the strongest peak has 80, and is independent of
  // the apex 9 of the image.
  EXPECT_EQ(p.maxPeakIntensity(), 80.0f);
  EXPECT_EQ(p.numPeaks(), 3u);
  EXPECT_EQ(p.sequenceNumber(), 77u);
  EXPECT_EQ(p.intensScale(), 0.0);
  // The centroid over the part's own pixels.
  double const expected =
      (decoded(p, codes[0][3]) * 9 + decoded(p, codes[1][2]) * 4 + decoded(p, codes[1][3]) * 9 + decoded(p, codes[2][2]) * 6) /
      28;
  EXPECT_NEAR(p.getMzCentroid(), expected, 1e-9);
  // The m/z of a feature comes from the part's raw peaks.
  EXPECT_NEAR(p.getRawMzCentroid(), (500.1 * 50 + 500.3 * 80 + 500.2 * 20) / 150, 1e-9);

  RasterCluster const cut = f.part(2, cv::Rect(2, 0, 2, 3), 0.9f);
  EXPECT_EQ(valuesOf(cut.intensImg().mat), (Rows{{9}, {9}})) << "the part's own cut-off: the pixels of at least 8.1";
  // The two pixels kept are in column 1 of the part, so the offset grows from 7 to 8.
  EXPECT_EQ(cut.mobOffset(), 8u);
}

TEST(RasterClusterSplitPart, RefusesAnEmptyPeakTableAndRectanglesOutsideTheLabelImage) {
  SplitFixture f;
  EXPECT_EQ(messageOf<std::logic_error>([&] { RasterCluster(f.source, f.labels, f.work, 1, cv::Rect(0, 0, 2, 3), 0.0f,
                                                                StoreTable(), 1); }),
            "in RasterCluster::ctor: no peaks");
  // In turn: 2 + 3 = 5 columns where the label image has 4, 1 + 3 = 4 rows where it has 3, a
  // negative start, a width of zero and a height of zero.
  for (cv::Rect const& rect : {cv::Rect(2, 0, 3, 3), cv::Rect(0, 1, 2, 3), cv::Rect(-1, 0, 2, 3), cv::Rect(0, 0, 0, 3),
                               cv::Rect(0, 0, 2, 0)}) {
    SCOPED_TRACE(testing::Message() << rect);
    EXPECT_EQ(messageOf<std::logic_error>([&] { f.part(1, rect); }), "RasterCluster::_getPatches: bad bbox");
  }
  RasterCluster pooled = f.cluster(SplitFixture::sourceSpec());
  // The transfer turns the intensities into 16-bit values, and a part can be cut only from float
  // intensities. A cluster therefore has to be split before it is moved into the pool.
  pooled.allocateInPool(f.pool);
  EXPECT_EQ(messageOf<std::logic_error>([&] { RasterCluster(pooled, f.labels, f.work, 1, cv::Rect(0, 0, 2, 3), 0.0f,
                                                                f.peaks, 1); }),
            "wrong image type in getIntensFloat");
}

TEST(RasterClusterSplitPart, APartWithoutPositiveIntensityHasItsApexAtTheOriginAndStoresCodesZeroWithScaleZero) {
  SplitFixture f;
  // No pixel carries label 3, so every intensity of the part is 0 although its rectangle is valid
  // and its peak table is not empty.
  RasterCluster p = f.part(3, cv::Rect(0, 0, 4, 3));
  EXPECT_EQ(p.apexRow(), 0);
  EXPECT_EQ(p.apexCol(), 0);
  EXPECT_EQ(p.getApexIntensity(), 0.0f);

  // The conversion normally divides by the apex, which is 0 here. The part gets scale 0 and zero
  // codes instead, and the queries below must cope with that scale.
  p.allocateInPool(f.pool);
  EXPECT_EQ(p.intensImg().mat.type(), CV_16U);
  EXPECT_EQ(valuesOf(p.intensImg().mat), Rows(3, std::vector<float>(4, 0.0f)));
  EXPECT_EQ(p.intensScale(), 0.0);
  // Nothing of the part turns into inf or NaN.
  Point2D const inside{rtCentre(3), mobCentre(6)};
  EXPECT_FALSE(p.getPointAt(inside, 0.0f));
  EXPECT_EQ(p.intensityInWindow(Box3D{{3.0f, 3.0f}, {0.0, 1e9}, std::nullopt}, 100.0f), 0.0f);
  EXPECT_FALSE(p.getMaxBelowThreshold(1e6f));
  EXPECT_EQ(p.getAreaIntensity(p.getIntervalRt(false), std::nullopt, true), 0.0);
  for (float v : p.getChromatogramIntensRange()) EXPECT_EQ(v, 0.0f);
}

TEST(RasterCluster, AllocateInPoolStoresTheApexAs65535AndMovesBothImagesIntoThePool) {
  RasterClusterFixture f;
  ClusterSpec spec;
  spec.intensity = {{1000, 200}, {250, 0}};
  spec.mzOffset = {{0.0f, 0.1f}, {0.2f, 0.3f}};
  RasterCluster c = f.cluster(spec);
  Rows const codes = valuesOf(c.mzImg().mat);
  c.allocateInPool(f.pool);

  EXPECT_EQ(c.intensImg().mat.type(), CV_16U);
  // The codes are intensity / 1000 * 65535, rounded: 200 gives exactly 13107, and 250 gives
  // 16383.75, which becomes 16384. Multiplying by the scale leads back to the intensity within
  // rounding.
  EXPECT_EQ(valuesOf(c.intensImg().mat), (Rows{{65535, 13107}, {16384, 0}}));
  EXPECT_EQ(c.intensScale(), 1000.0 / 65535);
  EXPECT_EQ(valuesOf(c.mzImg().mat), codes);
  EXPECT_TRUE(insidePool(*f.pool, c.intensImg().buffer()));
  EXPECT_TRUE(insidePool(*f.pool, c.mzImg().buffer()));
  EXPECT_TRUE(allChunksIdle(*f.work)) << "the float buffers went back to the working pool";

  // A second transfer (a survivor moved into a new container) copies the 16-bit image.
  auto other = std::make_shared<MemoryPool>();
  // The intensities are already codes and must not be scaled again. Taking 65535 as a new apex
  // would lose the factor 1000 / 65535 that leads back to the real intensities.
  c.allocateInPool(other);
  EXPECT_EQ(valuesOf(c.intensImg().mat), (Rows{{65535, 13107}, {16384, 0}}));
  EXPECT_EQ(c.intensScale(), 1000.0 / 65535);
  EXPECT_TRUE(insidePool(*other, c.intensImg().buffer()));
  EXPECT_TRUE(insidePool(*other, c.mzImg().buffer()));
}

TEST(RasterCluster, TheSplitImageIsACopyOrSmoothedAlongTheAxesWithAPositiveSigma) {
  RasterClusterFixture f;
  ClusterSpec spec;
  spec.intensity = Rows(5, std::vector<float>(5, 0.0f));
  spec.intensity[2][2] = 100;
  RasterCluster const c = f.cluster(spec);
  struct Case {
    double sigmaMob;
    double sigmaRt;
    bool alongRows;     // spreads over the rows of column 2
    bool alongColumns;  // spreads over the columns of row 2
  };
  // Rows are retention time and columns mobility, so each sigma spreads the single pixel along its
  // own axis. A sigma of zero or below switches its axis off, as the case with -1.0 shows.
  for (Case const& k : {Case{0.0, 0.0, false, false}, Case{0.0, 1.0, true, false}, Case{1.0, 0.0, false, true},
                        Case{-1.0, 1.0, true, false}, Case{1.0, 1.0, true, true}}) {
    SCOPED_TRACE(testing::Message() << "sigma mobility " << k.sigmaMob << ", retention time " << k.sigmaRt);
    RasterSplitParams split;
    split.timsSplitSigmaMob_ = k.sigmaMob;
    split.timsSplitSigmaRt_ = k.sigmaRt;
    OcvMat const smoothed = c.getSplitIntens(split, f.work);
    ASSERT_EQ(smoothed.mat.type(), CV_32F);
    Rows const v = valuesOf(smoothed.mat);
    EXPECT_EQ(v[1][2] > 0.0f, k.alongRows);
    EXPECT_EQ(v[2][1] > 0.0f, k.alongColumns);
    // A diagonal neighbour receives intensity only if both passes run, since one pass alone stays
    // within its row or column.
    EXPECT_EQ(v[1][1] > 0.0f, k.alongRows && k.alongColumns);
    // The centre keeps exactly 100 if nothing is smoothed; any spreading takes some of its
    // intensity away.
    EXPECT_EQ(v[2][2] == 100.0f, !k.alongRows && !k.alongColumns);
    if (k.alongRows) {
      EXPECT_FLOAT_EQ(v[1][2], v[3][2]);
    }
  }
  // The split image needs float intensities, so it has to be taken before the transfer into the
  // pool.
  RasterCluster pooled = f.pooled(spec);
  EXPECT_EQ(messageOf<std::logic_error>([&] { pooled.getSplitIntens(RasterSplitParams(), f.work); }),
            "wrong image type in getIntensFloat");
}

TEST(RasterCluster, BiggerThanOrdersByApexIntensityThenBySmallerSequenceNumber) {
  RasterClusterFixture f;
  auto make = [&](float apex, std::uint64_t sequence) {
    ClusterSpec spec;
    spec.intensity = {{apex}};
    spec.sequenceNumber = sequence;
    return f.cluster(spec);
  };
  struct Case {
    float apexA;
    std::uint64_t seqA;
    float apexB;
    std::uint64_t seqB;
    bool aBigger;
  };
  // The first two cases give the larger apex the larger sequence number, so the apex must decide
  // before the number does. The last compares equal keys and expects false: the order is strict,
  // as sorting requires.
  for (Case const& k : {Case{7, 20, 5, 10, true}, Case{5, 10, 7, 20, false}, Case{5, 10, 5, 30, true},
                        Case{5, 30, 5, 10, false}, Case{5, 10, 5, 10, false}}) {
    SCOPED_TRACE(testing::Message() << k.apexA << "/" << k.seqA << " vs " << k.apexB << "/" << k.seqB);
    EXPECT_EQ(make(k.apexA, k.seqA).biggerThan(make(k.apexB, k.seqB)), k.aBigger);
  }
}

TEST(RasterCluster, TheCommonRangeIsTheBlockOfCellsBothImagesCover) {
  RasterClusterFixture f;
  auto make = [&](std::uint64_t rt, std::uint64_t mob, int rows, int cols) {
    ClusterSpec spec;
    spec.intensity = Rows(static_cast<std::size_t>(rows), std::vector<float>(static_cast<std::size_t>(cols), 1.0f));
    spec.rtOffset = rt;
    spec.mobOffset = mob;
    return f.cluster(spec);
  };
  RasterCluster const a = make(2, 3, 3, 4);  // cells rt 2..4, mobility 3..6
  RasterCluster const b = make(4, 5, 3, 3);  // cells rt 4..6, mobility 5..7
  // The value -7 cannot result from a valid overlap, so it reveals whether an output was written.
  // The outputs are the first common column and row in the one image, the same in the other, then
  // the width and height.
  int ac = -7, ar = -7, bc = -7, br = -7, cols = -7, rows = -7;
  // The clusters share row 4 and columns 5 and 6, so 2 * 1 = 2 cells. In the first image the block
  // starts at column 5 - 3 = 2 and row 4 - 2 = 2, in the second at its origin.
  EXPECT_EQ(a.getCommonRange(b, ac, ar, bc, br, cols, rows), 2);
  EXPECT_EQ((std::vector<int>{ac, ar, bc, br, cols, rows}), (std::vector<int>{2, 2, 0, 0, 2, 1}));
  // Swapping the clusters swaps the two pairs of starting positions and leaves the cell count
  // unchanged.
  EXPECT_EQ(b.getCommonRange(a, bc, br, ac, ar, cols, rows), 2);
  EXPECT_EQ((std::vector<int>{bc, br, ac, ar}), (std::vector<int>{0, 0, 2, 2}));

  // Touching at a cell border shares no cell: nothing is written.
  std::vector<RasterCluster> touching;
  touching.push_back(make(5, 3, 2, 2));  // the row after a's last
  touching.push_back(make(2, 7, 2, 2));  // the column after a's last
  for (RasterCluster const& t : touching) {
    int v[6] = {-7, -7, -7, -7, -7, -7};
    // As the outputs stay untouched without a common cell, a caller has to check the returned
    // count before using them.
    EXPECT_EQ(a.getCommonRange(t, v[0], v[1], v[2], v[3], v[4], v[5]), 0);
    EXPECT_EQ(std::vector<int>(v, v + 6), std::vector<int>(6, -7));
  }
}

}  // namespace
}  // namespace qarn::algorithm::cluster_deisotoping
