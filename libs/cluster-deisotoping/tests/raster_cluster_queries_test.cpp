// What a raster cluster answers to every peak-cluster query, on one 4 × 3 cluster whose codes
// equal its intensities (apex 65535, scale 1) and on a few small ones for the edge cases: cells
// open below and closed above, the first of equal maxima, correlations, window caps and bounds,
// the area with the weights of its border cells, and the errors of the float form and of a
// cluster without raster.
#include <cluster-deisotoping/parameters/deisotoping_parameters.hpp>
#include <cluster-deisotoping/raster/raster_cluster.hpp>

#include <opencv2/core.hpp>

#include "parameter_test_support.hpp"
#include "raster_cluster_test_support.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <sstream>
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

/// Rows are retention-time cells 0..3 (centres 1..4, extent (0.5, 4.5]); columns mobility cells
/// 1..3 (centres 0.875, 1.125, 1.375, extent (0.75, 1.5]).
ClusterSpec mainSpec() {
  ClusterSpec spec;
  // The expected numbers below derive from this table. Row sums are 300, 66335, 1500 and 1000,
  // column sums 800, 66435 and 1900, and the total is 69135. Changing one pixel means recomputing
  // all of them. The zeros serve as pixels without intensity.
  spec.intensity = {{100, 200, 0}, {300, 65535, 500}, {0, 700, 800}, {400, 0, 600}};
  spec.mzOffset = {{0.00f, 0.01f, 0.0f}, {0.03f, 0.04f, 0.05f}, {0.0f, 0.07f, 0.08f}, {0.09f, 0.0f, 0.11f}};
  spec.rtOffset = 0;
  spec.mobOffset = 1;
  return spec;
}

// Builds a cluster description from intensities and the raster cell of its first row and column,
// leaving the m/z offsets at their defaults. Tests that need distinct m/z values per pixel use the
// main description instead.
ClusterSpec spec(Rows intensity, std::uint64_t rtOffset, std::uint64_t mobOffset) {
  ClusterSpec s;
  s.intensity = std::move(intensity);
  s.rtOffset = rtOffset;
  s.mobOffset = mobOffset;
  return s;
}

// The main cluster with default parameters. The fixture base is constructed before the members, so
// its pooled method can already be used to initialise the cluster.
struct Queries : RasterClusterFixture {
  RasterCluster c = pooled(mainSpec());
  DeisotopingParameters params;

  // Decodes the stored 16-bit m/z code of a pixel. Expectations go through the stored code because
  // encoding may round the m/z, so the offset written in the description need not come back
  // exactly. Row and column count from the cluster's own first cell and must lie within the image.
  double mzAt(int row, int column) const {
    return c.mzImg().mat.at<std::uint16_t>(row, column) * c.mzScale() + c.mzBase();
  }
};

// An independent reference for the correlation under test. Both vectors need the same non-zero
// length, and each needs some variance, or the result is not a number. The sums are not divided by
// the count because that factor cancels between numerator and denominator.
double pearson(std::vector<double> const& a, std::vector<double> const& b) {
  double ma = 0, mb = 0;
  for (std::size_t i = 0; i < a.size(); ++i) ma += a[i], mb += b[i];
  ma /= static_cast<double>(a.size());
  mb /= static_cast<double>(b.size());
  double cov = 0, va = 0, vb = 0;
  for (std::size_t i = 0; i < a.size(); ++i) {
    cov += (a[i] - ma) * (b[i] - mb);
    va += (a[i] - ma) * (a[i] - ma);
    vb += (b[i] - mb) * (b[i] - mb);
  }
  return cov / std::sqrt(va * vb);
}

struct Case {
  std::string operation;
  // The check receives a mutable fixture, since some operations change the cluster, such as its
  // enforce flag.
  std::function<void(Queries&)> check;
};

TEST(RasterClusterQueries, EveryPeakClusterOperation) {
  std::vector<Case> const cases = {
      {"hasMobility, numTimsPeaksCondition",
       [](Queries& q) {
         EXPECT_TRUE(q.c.hasMobility());
         // The minimum is inclusive: 12 is met and 13 is not.
         EXPECT_TRUE(q.c.numTimsPeaksCondition(12));
         EXPECT_FALSE(q.c.numTimsPeaksCondition(13));
       }},
      {"seedCondition",
       [](Queries& q) {
         // Each row starts from default parameters and changes one threshold, so a failure points
         // to a single condition. The abundance threshold is compared with the raw peak maximum of
         // 1000, not with the apex of 65535: 1000 passes and 1000.5 fails. The last row sets three
         // thresholds out of reach to show that an enforced cluster passes regardless.
         struct Seed {
           std::function<void(DeisotopingParameters&)> set;
           bool enforced;
           bool expected;
         };
         std::vector<Seed> const seeds = {
             {[](DeisotopingParameters&) {}, false, true},
             {[](DeisotopingParameters& p) { p.minNumRawPeaks = 12; }, false, true},
             {[](DeisotopingParameters& p) { p.minNumRawPeaks = 13; }, false, false},
             {[](DeisotopingParameters& p) { p.minNumRawPeaks = -1; }, false, true},  // no minimum
             {[](DeisotopingParameters& p) { p.absoluteAbundanceThreshold = 1000; }, false, true},
             {[](DeisotopingParameters& p) { p.absoluteAbundanceThreshold = 1000.5; }, false, false},
             {[](DeisotopingParameters& p) { p.minSeedClusterLength = 8; }, false, true},  // 4 rows × voxel 2
             {[](DeisotopingParameters& p) { p.minSeedClusterLength = 9; }, false, false},
             {[](DeisotopingParameters& p) {
                p.minNumRawPeaks = 100;
                p.absoluteAbundanceThreshold = 1e9;
                p.minSeedClusterLength = 1000;
              },
              true, true},
         };
         for (std::size_t i = 0; i < seeds.size(); ++i) {
           SCOPED_TRACE(i);
           DeisotopingParameters p;
           seeds[i].set(p);
           // Written for every row, because all rows share one cluster and an earlier value would
           // otherwise carry over.
           q.c.enforce = seeds[i].enforced;
           EXPECT_EQ(q.c.seedCondition(p), seeds[i].expected);
         }
         q.c.enforce = false;
       }},
      {"printSeedInfo",
       [](Queries& q) {
         std::ostringstream os;
         // Text already in the stream must survive: the report appends to it and starts with a
         // line break of its own.
         os << "before";
         q.c.printSeedInfo(q.params, os);
         // The centroid is formatted by a stream with default settings, as in the report, so the
         // comparison does not depend on how many digits are printed.
         std::ostringstream centroid;
         centroid << q.c.getMzCentroid();
         EXPECT_EQ(os.str(), "before\n>>>>>>>>>>>>>> found seed component (RasterCluster):\n"
                             "   mz: " + centroid.str() +
                                 ", rt: 2, mobility: 1.125, intensity: 65535, rt range: [0.5, 4.5]\n"
                                 "   enforce: 0\n"
                                 "   max raw peak intensity: 1000 (threshold: 0)\n"
                                 "   rows: 4, rt voxel size: 2 (threshold rows x voxel size: 2)\n"
                                 "   => valid seed: 1\n");
       }},
      {"intervals and bounding box",
       [](Queries& q) {
         // With false the interval spans the outer cell edges, half a cell beyond the first and
         // last centres: 1 − 0.5 and 4 + 0.5. With true it is the narrower interval stored with
         // the cluster.
         EXPECT_EQ(q.c.getIntervalRt(false), ClosedInterval<float>(0.5f, 4.5f));
         EXPECT_EQ(q.c.getIntervalRt(true), ClosedInterval<float>(1.0f, 2.0f));
         EXPECT_EQ(q.c.getIntervalMob(false), ClosedInterval<float>(0.75f, 1.5f));
         EXPECT_EQ(q.c.getIntervalMob(true), ClosedInterval<float>(0.8f, 1.4f));
         double const m = q.c.getMzCentroid();
         // The first flag collapses the m/z side to the centroid and the second selects the
         // narrower intervals. The three calls test the flags separately and then both unset,
         // where the m/z side must equal the full m/z interval.
         EXPECT_EQ(q.c.getBoundingBox(true, false),
                   (Box3D{{0.5f, 4.5f}, {m, m}, ClosedInterval<float>(0.75f, 1.5f)}));
         EXPECT_EQ(q.c.getBoundingBox(false, true),
                   (Box3D{{1.0f, 2.0f}, {499.0, 501.0}, ClosedInterval<float>(0.8f, 1.4f)}));
         EXPECT_EQ(q.c.getBoundingBox(false, false).mz, q.c.getIntervalMz(false));
       }},
      {"per-peak ranges",
       [](Queries& q) {
         // A raster cluster keeps images and no list of single peaks, so the per-peak ranges are
         // empty and callers must not expect one entry per peak.
         EXPECT_TRUE(q.c.getRangeRt().empty());
         EXPECT_TRUE(q.c.getRangeMob().empty());
         EXPECT_TRUE(q.c.getRangeMz().empty());
         EXPECT_TRUE(q.c.getRangeIntens().empty());
       }},
      {"apex",
       [](Queries& q) {
         Point4D const apex = q.c.getApex4D(false);
         // Without the centroid flag the m/z is the one decoded from the apex pixel in row 1,
         // column 1. With the flag the cluster's centroid replaces it.
         EXPECT_EQ(apex, (Point4D{2.0f, q.mzAt(1, 1), 65535.0f, 1.125f}));
         EXPECT_EQ(q.c.getApex4D(true).mz, q.c.getMzCentroid());
         EXPECT_EQ(q.c.getApex2D(), (Point2D{2.0f, 1.125f}));
         EXPECT_EQ(q.c.getApexIntensity(), 65535.0f);
       }},
      {"chromatogram",
       [](Queries& q) {
         auto const rt = q.c.getChromatogramRtRange();
         auto const intensity = q.c.getChromatogramIntensRange();
         EXPECT_EQ(std::vector<float>(rt.begin(), rt.end()), (std::vector<float>{1, 2, 3, 4}));
         // Each value is the sum over a row, for example 300 + 65535 + 500 = 66335 for the second.
         // That exceeds 16 bits, so the sums need a wider type than the pixels.
         EXPECT_EQ(std::vector<float>(intensity.begin(), intensity.end()),
                   (std::vector<float>{300, 66335, 1500, 1000}));
         EXPECT_EQ(q.c.getChromatogramRtApex(), 2.0f);
         // Both rows sum to 65535, so the maximum is tied and the earlier retention time has to
         // win.
         RasterCluster const twin = q.pooled(spec({{65535, 0}, {0, 65535}}, 0, 0));
         EXPECT_EQ(twin.getChromatogramRtApex(), 1.0f) << "the first of two equal maxima";
       }},
      {"getPointAt",
       [](Queries& q) {
         // Row and column name the pixel whose m/z is expected. They are read only for points that
         // have an intensity; the misses carry 0, 0 as filler.
         struct At {
           float rt;
           float mob;
           std::optional<float> intensity;
           int row, column;
         };
         std::vector<At> const points = {
             {2.0f, 1.125f, 65535.0f, 1, 1},
             {0.5f, 1.125f, std::nullopt, 0, 0},  // the lower edge of the first row's cell: open
             {4.5f, 1.375f, 600.0f, 3, 2},        // the upper edge of the last row's cell: closed
             {1.5f, 0.875f, 100.0f, 0, 0},        // an inner edge belongs to the cell below
             {2.0f, 0.75f, std::nullopt, 0, 0},   // the lower edge of the first column's cell
             {2.0f, 1.5f, 500.0f, 1, 2},
             {3.0f, 0.875f, std::nullopt, 0, 0},  // a pixel without intensity
             {5.0f, 1.0f, std::nullopt, 0, 0},
         };
         for (At const& p : points) {
           SCOPED_TRACE(testing::Message() << p.rt << ", " << p.mob);
           std::optional<Point2D2> const found = q.c.getPointAt(Point2D{p.rt, p.mob}, 0.0f);
           ASSERT_EQ(found.has_value(), p.intensity.has_value());
           if (found) {
             EXPECT_EQ(found->intensity, *p.intensity);
             EXPECT_EQ(found->mz, q.mzAt(p.row, p.column));
           }
         }
         // Mobility 1.3 lies in the last column's cell (1.25, 1.5], which holds 500. A tolerance
         // of 10 would also take in the apex of 65535 if it widened the lookup.
         EXPECT_EQ(q.c.getPointAt(Point2D{2.0f, 1.3f}, 10.0f)->intensity, 500.0f) << "the tolerance plays no part";
         EXPECT_EQ(messageOf<std::logic_error>([&] { q.c.getPointAt(Point2D{2.0f, std::nullopt}, 0.0f); }),
                   "in RasterCluster::getPointAt: no mobility");
         // The float form keeps unconverted intensities, and the point lookup is the one raster
         // query here that must work on both forms.
         RasterCluster const floating = q.cluster(mainSpec());
         EXPECT_EQ(floating.getPointAt(Point2D{2.0f, 1.125f}, 0.0f)->intensity, 65535.0f) << "also the float form";
       }},
      {"intensityInWindow",
       [](Queries& q) {
         using Mob = std::optional<ClosedInterval<float>>;
         double const m = q.c.getMzCentroid();
         struct Window {
           std::string name;
           float rt;
           Mob mobility;
           float cap;
           float expected;
           ClosedInterval<double> mz;
         };
         ClosedInterval<double> const around(m - 0.01, m + 0.01);
         // The cap limits each pixel before the sum: the second row with cap 400 gives 300 + 400 +
         // 400 = 1100. The m/z test is all or nothing on the centroid, with the bounds included.
         // Mobility bounds select whole cells that are open below and closed above, so [1.0, 1.25]
         // takes the first two columns, 300 + 65535 = 65835, and leaves out the third.
         std::vector<Window> const windows = {
             {"whole row", 2.0f, std::nullopt, 1e6f, 66335, around},
             {"capped", 2.0f, std::nullopt, 400.0f, 1100, around},
             {"cap 0", 2.0f, std::nullopt, 0.0f, 0, around},
             {"centroid outside the m/z interval", 2.0f, std::nullopt, 1e6f, 0, {m + 0.001, m + 1}},
             {"centroid on the m/z bound", 2.0f, std::nullopt, 1e6f, 66335, {m, m + 1}},
             {"inner cell edges", 2.4f, Mob({1.0f, 1.25f}), 1e6f, 65835, around},
             {"upper bound beyond the image", 2.0f, Mob({1.1f, 2.0f}), 1e6f, 66035, around},
             {"lower bound before the image", 2.0f, Mob({0.1f, 1.1f}), 1e6f, 65835, around},
             {"both bounds beyond the image", 2.0f, Mob({0.1f, 5.0f}), 1e6f, 66335, around},
             {"mobility above the image", 2.0f, Mob({2.0f, 3.0f}), 1e6f, 0, around},
             {"mobility up to the image's open lower edge", 2.0f, Mob({0.1f, 0.75f}), 1e6f, 0, around},
             {"lower edge of the first row's cell", 0.5f, std::nullopt, 1e6f, 0, around},
             {"upper edge of the last row's cell", 4.5f, std::nullopt, 1e6f, 1000, around},
         };
         for (Window const& w : windows) {
           SCOPED_TRACE(w.name);
           // The upper retention time lies far beyond the cluster, yet the expected sums hold one
           // row: the lower bound alone picks the row. If the whole range counted, the first case
           // would also include the 1500 and 1000 of the later rows.
           Box3D const box{{w.rt, w.rt + 100.0f}, w.mz, w.mobility};
           EXPECT_EQ(q.c.intensityInWindow(box, w.cap), w.expected);
         }
       }},
      {"calcCorrelation",
       [](Queries& q) {
         RasterCluster const same = q.pooled(mainSpec());
         EXPECT_DOUBLE_EQ(q.c.calcCorrelation(same, q.params), 1.0);
         // Starting at retention-time cell 10, this cluster shares no row with the main one, which
         // ends at cell 3. No overlap gives 0 and not an error.
         RasterCluster const apart = q.pooled(spec({{65535, 3}, {4, 5}}, 10, 1));
         EXPECT_EQ(q.c.calcCorrelation(apart, q.params), 0.0);
         // Rows 1..2 of the main cluster against b; the pixel where a is 0 does not count.
         RasterCluster const b = q.pooled(spec({{1000, 2000, 3000}, {1, 5000, 65535}}, 1, 1));
         // The common cells are two rows by three columns. The pair of 0 and 1 at the start of the
         // second row is dropped, which leaves these five pairs.
         double const expected = pearson({300, 65535, 500, 700, 800}, {1000, 2000, 3000, 5000, 65535});
         EXPECT_NEAR(q.c.calcCorrelation(b, q.params), expected, 1e-12);
         // Swapping the clusters must not change the result, although their offsets and sizes
         // differ.
         EXPECT_NEAR(b.calcCorrelation(q.c, q.params), expected, 1e-12);
         DeisotopingParameters p = q.params;
         p.minPointsInCommon = 5;
         EXPECT_NEAR(q.c.calcCorrelation(b, p), expected, 1e-12);
         // The minimum applies to the pairs that are left after zeros are dropped, not just to the
         // size of the overlap: six cells overlap, but five pairs remain.
         p.minPointsInCommon = 6;  // 6 common pixels, 5 of them non-zero in both
         EXPECT_EQ(q.c.calcCorrelation(b, p), 0.0);
         p.minPointsInCommon = 7;  // fewer common pixels than that
         EXPECT_EQ(q.c.calcCorrelation(b, p), 0.0);
         p.minPointsInCommon = 0;
         // The single common pixel is zero, so no pair remains, and with a minimum of 0 the count
         // check does not stop the calculation. It must still return 0 and not divide by the
         // number of pairs.
         RasterCluster const zeros = q.pooled(spec({{0.0f}}, 2, 1));
         EXPECT_EQ(q.c.calcCorrelation(zeros, p), 0.0) << "no pair at all, also without a minimum";
         // A constant cluster makes the denominator of the correlation zero. The result has to be
         // 0, since a not-a-number value would fail every later comparison with a threshold.
         RasterCluster const flat = q.pooled(spec({{65535, 65535}, {65535, 65535}}, 1, 1));
         EXPECT_EQ(q.c.calcCorrelation(flat, q.params), 0.0) << "no variance";
       }},
      {"getMaxBelowThreshold",
       [](Queries& q) {
         // The smallest non-zero code stands for intensity 1, so a threshold of 0.5 admits no
         // pixel and the result is empty instead of a point with intensity 0.
         EXPECT_FALSE(q.c.getMaxBelowThreshold(0.5f)) << "below one intensity unit";
         EXPECT_EQ(q.c.getMaxBelowThreshold(750.0f), (Point4D{3.0f, q.mzAt(2, 1), 700.0f, 1.125f}));
         EXPECT_EQ(q.c.getMaxBelowThreshold(800.0f), (Point4D{3.0f, q.mzAt(2, 2), 800.0f, 1.375f})) << "at most";
         // A threshold beyond the 16-bit code range must select the apex and not wrap around to a
         // small code.
         EXPECT_EQ(q.c.getMaxBelowThreshold(1e9f)->intensity, 65535.0f);
         EXPECT_FALSE(q.c.getMaxBelowThreshold(-5.0f));
         // The value 9 occurs at row 0, column 1 and at row 1, column 0. The search goes row by
         // row, so the former wins, although its mobility is the higher one.
         RasterCluster const ties = q.pooled(spec({{5, 9}, {9, 65535}}, 0, 0));
         Point4D const first = *ties.getMaxBelowThreshold(10.0f);
         EXPECT_EQ(first.rt, rtCentre(0));
         EXPECT_EQ(*first.mobility, mobCentre(1)) << "the first of equal codes";
       }},
      {"getChromatogramInterval, getMobilogramInterval",
       [](Queries& q) {
         ClosedInterval<float> unscaled;
         ClosedInterval<float> const rt = q.c.getChromatogramInterval(0.5f, 1.0f, &unscaled);
         // Half of the maximum 66335 is 33167.5. The bounds are interpolated linearly between the
         // row centres on both sides of that level: about 1.498 on the rising side between 300 and
         // 66335, and about 2.512 on the falling side between 66335 and 1500.
         float const lower = 1.0f + (33167.5f - 300.0f) / (66335.0f - 300.0f);
         float const upper = 2.0f + (66335.0f - 33167.5f) / (66335.0f - 1500.0f);
         EXPECT_NEAR(rt.lower, lower, 1e-5);
         EXPECT_NEAR(rt.upper, upper, 1e-5);
         // The scale factor is 1, so the interval before scaling equals the returned one. The
         // output pointer is optional, which the next call with null confirms.
         EXPECT_EQ(unscaled, rt);
         EXPECT_EQ(q.c.getChromatogramInterval(0.5f, 1.0f, nullptr), rt);
         std::optional<ClosedInterval<float>> const mob = q.c.getMobilogramInterval(0.5f, 1.0f);
         ASSERT_TRUE(mob);
         // The same calculation on the column sums 800, 66435 and 1900, with steps of 0.25 between
         // the centres. The half level is 33217.5, and the bounds come to about 0.998 and 1.254.
         EXPECT_NEAR(mob->lower, 0.875f + 0.25f * (33217.5f - 800.0f) / (66435.0f - 800.0f), 1e-5);
         EXPECT_NEAR(mob->upper, 1.125f + 0.25f * (66435.0f - 33217.5f) / (66435.0f - 1900.0f), 1e-5);
       }},
      {"getAreaIntensity",
       [](Queries& q) {
         // One column at mobility cell 2, rows at retention-time centres 1, 2, 3, 4.
         RasterCluster const column = q.pooled(spec({{65535}, {20000}, {30000}, {40000}}, 0, 2));
         std::optional<ClosedInterval<float>> const none;
         // The weights are single precision.
         EXPECT_NEAR(column.getAreaIntensity({2.2f, 3.2f}, none, false), 0.3 * 20000 + 0.7 * 30000, 0.01);
         // The first and last rows are exempt from the weighting. The window covers the first cell
         // only from 1.25 to 1.5 and touches the last one just at its edge 3.5, yet all four rows
         // enter in full.
         EXPECT_DOUBLE_EQ(column.getAreaIntensity({1.25f, 3.5f}, none, false), 155535.0) << "end cells count fully";
         EXPECT_DOUBLE_EQ(column.getAreaIntensity({0.0f, 100.0f}, none, false), 155535.0);
         // The limit is the last centre and not the cell edge: 4.1 still lies in the last cell,
         // which reaches 4.5, but the area is 0. The next line shows the same below the first
         // centre.
         EXPECT_EQ(column.getAreaIntensity({4.1f, 9.0f}, none, false), 0.0) << "above the last centre";
         EXPECT_EQ(column.getAreaIntensity({0.0f, 0.9f}, none, false), 0.0) << "below the first centre";
         EXPECT_EQ(column.getAreaIntensity({0.0f, 9.0f}, ClosedInterval<float>(2.0f, 3.0f), false), 0.0);

         EXPECT_DOUBLE_EQ(q.c.getAreaIntensity({0.0f, 100.0f}, none, false), 69135.0) << "the sum of all codes";
         // Normalisation divides by the extent clipped to the cluster, 4 rows × 1 by 3 columns ×
         // 0.25, and not by the window's length of 100. A generous window therefore does not
         // dilute the result.
         EXPECT_DOUBLE_EQ(q.c.getAreaIntensity({0.0f, 100.0f}, none, true), 69135.0 / (4.0 * 0.75));
       }},
      {"getAreaIntensity normalised over a window without extent",
       [](Queries& q) {
         // One pixel at the centres (2, 1.125): a window at the retention time alone has no extent
         // along retention time; dividing by it would give inf.
         RasterCluster const pixel = q.pooled(spec({{65535}}, 1, 2));
         // A direction without extent is left out of the divisor. Here just the mobility width of
         // 0.25 remains; with both directions reduced to a point the area stays undivided, and
         // with mobility alone a point the retention-time width of 1 remains.
         double const area = pixel.getAreaIntensity({2.0f, 2.0f}, std::nullopt, true);
         EXPECT_TRUE(std::isfinite(area));
         EXPECT_DOUBLE_EQ(area, 65535.0 / 0.25);
         EXPECT_DOUBLE_EQ(pixel.getAreaIntensity({2.0f, 2.0f}, ClosedInterval<float>(1.125f, 1.125f), true), 65535.0);
         EXPECT_DOUBLE_EQ(pixel.getAreaIntensity({0.0f, 9.0f}, ClosedInterval<float>(1.125f, 1.125f), true),
                          65535.0 / 1.0);
       }},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.operation);
    // Every case gets a new fixture, so a case that changes the cluster or its parameters cannot
    // affect the next one.
    Queries q;
    c.check(q);
  }
}

TEST(RasterClusterQueries, TheFloatFormAnswersOnlyThePointLookupAndAClusterWithoutRasterNothingOfTheRaster) {
  Queries q;
  RasterCluster const floating = q.cluster(mainSpec());
  Box3D const window{{2.0f, 2.0f}, {0.0, 1e9}, std::nullopt};
  // These queries work on integer codes and must refuse the float form. The correlation appears
  // twice, because either of its two clusters may be the unsuitable one.
  std::vector<std::function<void()>> const needInts = {
      [&] { floating.getChromatogramRtRange(); },
      [&] { floating.getChromatogramIntensRange(); },
      [&] { floating.getMobilogramInterval(0.5f, 1.0f); },
      [&] { floating.calcCorrelation(q.c, q.params); },
      [&] { q.c.calcCorrelation(floating, q.params); },
      [&] { floating.intensityInWindow(window, 1.0f); },
      [&] { floating.getAreaIntensity({0.0f, 9.0f}, std::nullopt, false); },
      [&] { floating.getMaxBelowThreshold(10.0f); },
  };
  for (std::size_t i = 0; i < needInts.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(messageOf<std::logic_error>(needInts[i]), "wrong image type in getIntensIntType");
  }

  RasterCluster moved = q.pooled(mainSpec());
  // Moving takes the raster away from the source. The source is then used on purpose: its queries
  // must report the missing raster by an exception and not dereference a null pointer.
  RasterCluster const target(std::move(moved));
  std::ostringstream os;
  std::vector<std::function<void()>> const needRaster = {
      [&] { moved.seedCondition(q.params); },
      [&] { moved.printSeedInfo(q.params, os); },
      [&] { moved.getApex4D(true); },
      [&] { moved.getApex2D(); },
      [&] { moved.getIntervalRt(false); },
  };
  for (std::size_t i = 0; i < needRaster.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(messageOf<std::runtime_error>(needRaster[i]), "m_raster is null!");
  }
  EXPECT_EQ(os.str(), "") << "the report writes nothing without raster";
  EXPECT_EQ(target.getApex2D(), (Point2D{2.0f, 1.125f})) << "the moved-to cluster has it all";
  EXPECT_EQ(target.getChromatogramIntensRange().size(), 4u);
}


/// A seed of `sigma` mobility cells over 36 columns (3 rows, the middle one the apex), and a weak
/// isotope of the same ion a tenth as intense, `shift` cells beside it, whose counts scatter by
/// `scatter` of the seed's apex up and down from column to column and that covers only the
/// columns `first` to `last` − 1 (a weak cluster sinks into the noise beyond its top).
struct WideIon {
  char const* name;
  double sigma;
  double shift;
  double scatter;
  int first;
  int last;
  // Expected number of mobility columns that the seed joins into one bin: 2 at a sigma of 6 cells,
  // 1 at a sigma of 2.
  int bins;
  bool correlates;
};

TEST(RasterClusterQueries, CorrelationOfAWideIonIsJudgedAcrossItsWidth) {
  std::vector<WideIon> const ions = {
      // A wide ion's weak isotope holds a few counts per column: judged pixel by pixel it does not
      // elute with its seed (0.53), over pairs of columns it does.
      {"wide ion, scattered isotope", 6.0, 0.0, 0.03, 9, 27, 2, true},
      {"wide ion, clean isotope", 6.0, 0.0, 0.0, 9, 27, 2, true},
      // Bins make no unrelated cluster elute with the seed: 1.5 sigmas apart it stays apart.
      {"wide ion, cluster 1.5 sigmas beside it", 6.0, 9.0, 0.02, 9, 27, 2, false},
      // A narrow ion's columns are each a bin: its scattered isotope is judged as before.
      {"narrow ion, scattered isotope", 2.0, 0.0, 0.03, 14, 22, 1, false},
  };
  // The fixture is declared outside the loop, so it outlives every cluster that is made from it.
  RasterClusterFixture const fixture;
  DeisotopingParameters const params;
  double const rowShare[] = {0.6, 1.0, 0.6};
  for (WideIon const& ion : ions) {
    SCOPED_TRACE(ion.name);
    Rows seed(3, std::vector<float>(36, 0.0f));
    Rows isotope(3, std::vector<float>(36, 0.0f));
    for (int r = 0; r < 3; ++r) {
      for (int c = 0; c < 36; ++c) {
        // A Gaussian over the columns, scaled by the row's share. Its peak is 1 in the middle row
        // at the given centre.
        auto const profile = [&](double centre) {
          double const d = (c - centre) / ion.sigma;
          return rowShare[r] * std::exp(-0.5 * d * d);
        };
        seed[r][c] = static_cast<float>(1000.0 * profile(18.0));
        // The sign alternates like a chessboard, so the scatter cancels between neighbouring
        // columns. In the middle row of the unshifted wide ion, columns 18 and 19 hold about 70
        // and 128.6 instead of 100 and 98.6, but either pair sums to about 198.6. That is why bins
        // of two columns recover the profile.
        double const scattered = 0.1 * profile(18.0 + ion.shift) + ((r + c) % 2 == 0 ? ion.scatter : -ion.scatter);
        // Values pushed below zero stay 0 and drop out of the correlation as empty pixels. In the
        // first row at column 9 the unshifted wide isotope would have about 0.019 − 0.03, so
        // nothing is stored there.
        if (c >= ion.first && c < ion.last && scattered > 0.0) isotope[r][c] = static_cast<float>(1000.0 * scattered);
      }
    }
    // Both clusters get the same offsets, so pixel positions coincide and the shift between the
    // ions comes from the profiles alone.
    RasterCluster const a = fixture.pooled(spec(seed, 4, 2));
    RasterCluster const b = fixture.pooled(spec(isotope, 4, 2));
    EXPECT_EQ(a.correlationBinColumns(), ion.bins);
    // The verdict is taken against the default minimum correlation, so changing that default can
    // flip a row. The value is printed on failure to show how far off it was.
    EXPECT_EQ(a.calcCorrelation(b, params) >= params.minCorrelation, ion.correlates) << a.calcCorrelation(b, params);
  }
}

}  // namespace
}  // namespace qarn::algorithm::cluster_deisotoping
