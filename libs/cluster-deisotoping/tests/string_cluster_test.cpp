// The peak-cluster queries of string clusters, LC-MS and ion mobility, on small hand-made traces.
#include <cluster-deisotoping/parameters/deisotoping_parameters.hpp>
#include <cluster-deisotoping/string/string_cluster.hpp>
#include <cluster-deisotoping/string/string_cluster_builder.hpp>

#include "input_test_support.hpp"
#include "parameter_test_support.hpp"

#include <boost/make_shared.hpp>

#include <gtest/gtest.h>

#include <sstream>
#include <stdexcept>
#include <typeinfo>

namespace qarn::algorithm::cluster_deisotoping {
namespace {

using test::LcmsPeak;
using test::messageOf;
using test::TimsPeak;

// Parameters that keep each hand-made trace in one cluster: none comes near 1000 samples, so
// valleys do not split and cluster i belongs to input list i.
ClusterProcessingParams unsplit() {
  ClusterProcessingParams params;
  params.timsRasterClusters = false;
  params.stringSplit.minClusterSize = 1000;
  return params;
}

// The clusters refer to rows of the component table, so both are kept and returned together.
struct LcmsClusters {
  boost::shared_ptr<LcmsComponentTable> components = boost::make_shared<LcmsComponentTable>();
  OwnedClusters clusters;

  StringCluster<Cluster3D> const& operator[](std::size_t i) const {
    return dynamic_cast<StringCluster<Cluster3D> const&>(*clusters.at(i));
  }
};

// The converted table is local and ends with this call. The clusters don't depend on it, because
// the builder moves the peaks into the component rows and leaves the input lists empty.
LcmsClusters lcms(std::vector<std::vector<LcmsPeak>> const& peaks, ClusterProcessingParams const& params = unsplit()) {
  LcmsClusters out;
  LcmsConvertedClusterTable table = test::lcmsConverted(peaks);
  createStringClusters(table, out.clusters, out.components, params, nullptr);
  return out;
}

struct TimsClusters {
  boost::shared_ptr<TimsComponentTable> components = boost::make_shared<TimsComponentTable>();
  OwnedClusters clusters;

  // Throws bad_cast if the cluster is not an ion-mobility string cluster.
  StringCluster<Cluster4D> const& operator[](std::size_t i) const {
    return dynamic_cast<StringCluster<Cluster4D> const&>(*clusters.at(i));
  }
};

// Passes no flat store, so only the reduced samples and the extents of the raw peaks remain for
// the queries.
TimsClusters tims(std::vector<std::vector<TimsPeak>> const& peaks, ClusterProcessingParams const& params = unsplit()) {
  TimsClusters out;
  TimsConvertedClusterTable table = test::timsConverted(peaks);
  createStringClusters(table, out.clusters, nullptr, out.components, params, nullptr);
  return out;
}

/// Five samples at retention times 10 ... 14 with an apex of 50 at 12.
std::vector<LcmsPeak> const kTrace = {
    {10, 500.0, 10}, {11, 500.1, 30}, {12, 500.2, 50}, {13, 500.1, 20}, {14, 500.0, 10}};
// The weights add up to 120 and the offsets from 500 to 3 + 10 + 2 = 15, which gives 500.125. This
// differs from the apex m/z of 500.2, so the tests can tell the two apart.
double const kCentroid = (10 * 500.0 + 30 * 500.1 + 50 * 500.2 + 20 * 500.1 + 10 * 500.0) / 120.0;

/// Three frames of two peaks each (mobility descending within a frame).
std::vector<TimsPeak> const kFrames = {
    {1, 1.0f, 500.0, 10},    {1, 0.875f, 500.2, 30},   // sample: mobility 0.90625, m/z 500.15, intensity 25
    {2, 1.0f, 500.1, 40},    {2, 0.75f, 500.1, 40},    // sample: mobility 0.875, m/z 500.1, intensity 40
    {3, 0.9375f, 499.9, 20}, {3, 0.8125f, 500.3, 20},  // sample: mobility 0.875, m/z 500.1, intensity 20
};

TEST(StringCluster3D, ExtentsApexAndRangesComeFromTheRowAndItsPeaks) {
  LcmsClusters const c = lcms({kTrace});
  StringCluster<Cluster3D> const& s = c[0];
  EXPECT_FALSE(s.hasMobility());
  // The condition on the number of ion-mobility peaks does not restrict LC-MS clusters; even a
  // million is met by five samples.
  EXPECT_TRUE(s.numTimsPeaksCondition(1000000));
  EXPECT_FALSE(s.hasOwnSamples());
  // Without smoothing the samples are the component row's peaks, not a copy.
  EXPECT_EQ(s.getRangeRt().data(), c.components->getRow(0).get<tags::Peaklist>().getColumn<tags::RT>().data());

  // Nothing is smoothed here, so raw and sample extents coincide and the flag must make no
  // difference.
  for (bool raw : {false, true}) {
    EXPECT_EQ(s.getIntervalRt(raw), (ClosedInterval<float>{10, 14}));
    EXPECT_EQ(s.getIntervalMz(raw), (ClosedInterval<double>{500.0, 500.2}));
    EXPECT_EQ(s.getBoundingBox(false, raw), (Box3D{{10, 14}, {500.0, 500.2}, std::nullopt}));
  }
  EXPECT_DOUBLE_EQ(s.getMzCentroid(), kCentroid);
  // With the first flag set, the m/z side of the box shrinks to the centroid, a single point.
  EXPECT_EQ(s.getBoundingBox(true, false).mz, (ClosedInterval<double>{s.getMzCentroid(), s.getMzCentroid()}));
  // The flag picks the m/z: that of the apex sample, 500.2, or the centroid. Retention time and
  // intensity are those of the apex sample.
  EXPECT_EQ(s.getApex4D(false), (Point4D{12, 500.2, 50, std::nullopt}));
  EXPECT_EQ(s.getApex4D(true).mz, s.getMzCentroid());
  EXPECT_EQ(s.getApex2D(), (Point2D{12, std::nullopt}));
  EXPECT_EQ(s.getApexIntensity(), 50.0f);
  EXPECT_EQ(s.getChromatogramRtApex(), 12.0f);
  EXPECT_EQ(s.getRangeIntens().size(), 5u);
  // Equal addresses show that the chromatogram is a view of the samples and not a second copy.
  EXPECT_EQ(s.getChromatogramIntensRange().data(), s.getRangeIntens().data());
  // A mobilogram is reported as absent, whereas the mobility interval and range below throw. Code
  // that handles both kinds of cluster has to ask hasMobility first.
  EXPECT_FALSE(s.getMobilogramInterval(0.5f, 1.0f).has_value());

  EXPECT_EQ(messageOf<std::logic_error>([&] { s.getIntervalMob(true); }),
            "StringCluster<Cluster3D>::clustMobInterval(): undefined");
  EXPECT_EQ(messageOf<std::logic_error>([&] { s.getRangeMob(); }), "StringCluster<Cluster3D>::getRangeMob: undefined");
}

TEST(StringCluster3D, PointAndWindowLookupsInterpolateAndIgnoreMobility) {
  LcmsClusters const c = lcms({kTrace});
  StringCluster<Cluster3D> const& s = c[0];
  struct Case {
    float rt;
    std::optional<Point2D2> expected;
  };
  // At 12.5, halfway between (500.2, 50) and (500.1, 20), both values are averaged to 500.15 and
  // 35. Just outside either end the end sample is returned as it is; a tenth beyond, there is no
  // point.
  Case const cases[] = {
      {12.5f, Point2D2{500.15, 35}},
      {12.0f, Point2D2{500.2, 50}},
      {9.999995f, Point2D2{500.0, 10}},  // within the tolerance below the first sample
      {14.000005f, Point2D2{500.0, 10}},
      {9.9f, std::nullopt},
      {14.1f, std::nullopt},
  };
  for (Case const& k : cases) {
    // A mobility far away changes nothing for LC-MS.
    std::optional<Point2D2> const got = s.getPointAt(Point2D{k.rt, 42.0f}, 0.0f);
    ASSERT_EQ(got.has_value(), k.expected.has_value()) << k.rt;
    if (got) {
      EXPECT_NEAR(got->mz, k.expected->mz, 1e-9) << k.rt;
      EXPECT_FLOAT_EQ(got->intensity, k.expected->intensity) << k.rt;
    }
  }

  float const noCap = std::numeric_limits<float>::max();
  // The window is read at its lower retention time only. At 11.5 the trace has m/z 500.15 and
  // intensity 40, and the larger sample of 50 at 12 does not count although the window reaches to
  // 99. The last argument caps the result.
  EXPECT_FLOAT_EQ(s.intensityInWindow(Box3D{{11.5f, 99}, {500.1, 500.2}, std::nullopt}, noCap), 40.0f);
  EXPECT_FLOAT_EQ(s.intensityInWindow(Box3D{{11.5f, 99}, {500.1, 500.2}, std::nullopt}, 25.0f), 25.0f);
  // The interpolated 500.15 lies just below this m/z range, so the result is zero, as it is for a
  // start time past the trace.
  EXPECT_EQ(s.intensityInWindow(Box3D{{11.5f, 99}, {500.16, 501.0}, std::nullopt}, noCap), 0.0f);
  EXPECT_EQ(s.intensityInWindow(Box3D{{20.0f, 21}, {0.0, 1000.0}, std::nullopt}, noCap), 0.0f);
  // Unlike getPointAt, the window lookup does not ignore a mobility: a window that carries one
  // needs the mobility range, which this kind of cluster refuses to give.
  EXPECT_EQ(messageOf<std::logic_error>([&] {
              s.intensityInWindow(Box3D{{11.5f, 99}, {500.0, 501.0}, ClosedInterval<float>{0, 2}}, noCap);
            }),
            "StringCluster<Cluster3D>::getRangeMob: undefined");
}

TEST(StringCluster3D, AreaIsTheTrapezoidOverTheWindowCutToTheTrace) {
  LcmsClusters const c = lcms({kTrace});
  StringCluster<Cluster3D> const& s = c[0];
  struct Case {
    ClosedInterval<float> window;
    double area;
    double normalised;
  };
  // The segments of the whole trace have the areas 20, 40, 35 and 15. The window from 11 to 13
  // takes the two in the middle, 75, and divides by 2 for the mean of 37.5.
  Case const cases[] = {
      // Whole trace: (40 + 80 + 70 + 30) / 2 over a width of 4.
      {{0, 100}, 110.0, 27.5},
      // Interpolated ends 10.5 (20) and 12.5 (35): 12.5 + 40 + 21.25 over a width of 2.
      {{10.5f, 12.5f}, 73.75, 36.875},
      // Inside one sample interval: the two interpolated end points only, 0.4 * (34 + 42) / 2;
      // normalised, the mean intensity over the window.
      {{11.2f, 11.6f}, 15.2, 38.0},
      // Ends on samples.
      {{11, 13}, 75.0, 37.5},
      // Missing the trace, or touching it in one point.
      {{20, 30}, 0.0, 0.0},
      {{5, 10}, 0.0, 0.0},
  };
  for (Case const& k : cases) {
    EXPECT_NEAR(s.getAreaIntensity(k.window, std::nullopt, false), k.area, 1e-4) << k.window;
    // The divisor is the width of the overlap and not of the window: for 0 to 100 it is 4, giving
    // 27.5. An overlap of zero width gives 0 and not a division by zero. The mobility interval
    // passed here has no influence.
    EXPECT_NEAR(s.getAreaIntensity(k.window, ClosedInterval<float>{5, 6}, true), k.normalised, 1e-4) << k.window;
  }
}

TEST(StringCluster3D, MaxBelowThresholdCorrelationAndChromatogramInterval) {
  // The second trace starts with a zero and ends with two equal maxima, for the edge cases further
  // down.
  LcmsClusters const c = lcms({kTrace, {{10, 600.0, 0}, {11, 600.0, 8}, {12, 600.0, 9}, {13, 600.0, 9}}});
  StringCluster<Cluster3D> const& s = c[0];
  // Of the samples below 35, namely 10, 30, 20 and 10, the largest is returned with its own m/z,
  // not with the centroid.
  EXPECT_EQ(s.getMaxBelowThreshold(35.0f), (Point4D{11, 500.1, 30, std::nullopt}));
  EXPECT_EQ(s.getMaxBelowThreshold(30.0f), (Point4D{13, 500.1, 20, std::nullopt}));  // strictly below
  EXPECT_EQ(s.getMaxBelowThreshold(10.5f), (Point4D{10, 500.0, 10, std::nullopt}));  // the first of equal ones
  EXPECT_FALSE(s.getMaxBelowThreshold(10.0f).has_value());                           // at the smallest positive
  // Zero intensities never count; the first of equal maxima does.
  EXPECT_EQ(c[1].getMaxBelowThreshold(100.0f), (Point4D{12, 600.0, 9, std::nullopt}));
  // Only the zero lies below 5, so there is nothing to return.
  EXPECT_FALSE(c[1].getMaxBelowThreshold(5.0f).has_value());

  // Crossings of 25: between (10, 10) and (11, 30), and between (12, 50) and (13, 20).
  ClosedInterval<float> raw;
  // The level is 0.5 times the apex of 50. The raw bounds are 10 + 15 / 20 = 10.75 and 12 + 25 /
  // 30, about 12.83. The second argument then stretches the distance of each bound from the apex
  // separately: 1.25 becomes 2.5, which would end at 9.5, and 0.83 becomes 1.67.
  ClosedInterval<float> const scaled = s.getChromatogramInterval(0.5f, 2.0f, &raw);
  EXPECT_FLOAT_EQ(raw.lower, 10.75f);
  EXPECT_FLOAT_EQ(raw.upper, 13.0f - 1.0f / 6.0f);
  EXPECT_FLOAT_EQ(scaled.lower, 10.0f);  // 12 - 2 * 1.25 cut to the trace
  EXPECT_FLOAT_EQ(scaled.upper, 12.0f + 2 * (1.0f - 1.0f / 6.0f));
}

TEST(StringCluster3D, CorrelationAtZeroShiftWithClustersOfTheSameKindOnly) {
  std::vector<LcmsPeak> scaled = kTrace;
  // A constant factor must not change the correlation.
  for (LcmsPeak& p : scaled) p.intensity *= 3;
  std::vector<LcmsPeak> later = kTrace;
  // Moves the copy far past the end of the first trace, so the two share no retention time.
  for (LcmsPeak& p : later) p.rt += 100;
  LcmsClusters const c = lcms({kTrace, scaled, later});
  DeisotopingParameters params;
  EXPECT_NEAR(c[0].calcCorrelation(c[1], params), 1.0, 1e-6);
  EXPECT_EQ(c[0].calcCorrelation(c[2], params), 0.0);  // no overlap: not a number, reported as 0
  // The traces have five points in common; asking for six turns a perfect match into 0.
  params.minPointsInCommon = 6;
  EXPECT_EQ(c[0].calcCorrelation(c[1], params), 0.0);

  TimsClusters const t = tims({kFrames});
  // The other cluster is cast to the kind of the one asked, so mixing the kinds throws in both
  // directions instead of returning a low score.
  EXPECT_THROW(c[0].calcCorrelation(t[0], params), std::bad_cast);
  EXPECT_THROW(t[0].calcCorrelation(c[0], params), std::bad_cast);
}

TEST(StringCluster, SeedConditionAndItsReport) {
  LcmsClusters c = lcms({kTrace});
  // A mutable reference, because the test sets the enforce flag below.
  auto& s = dynamic_cast<StringCluster<Cluster3D>&>(*c.clusters[0]);
  DeisotopingParameters params;
  struct Case {
    double threshold;
    std::int32_t minLength;
    bool seed;
  };
  // Both limits are inclusive: an intensity of 50 meets the threshold 50 and five samples meet the
  // length 5. A length of -1 is met by any cluster.
  Case const cases[] = {{50.0, 5, true}, {50.5, 5, false}, {0.0, 6, false}, {0.0, -1, true}};
  for (Case const& k : cases) {
    params.absoluteAbundanceThreshold = k.threshold;
    params.minSeedClusterLength = k.minLength;
    EXPECT_EQ(s.seedCondition(params), k.seed) << k.threshold << " " << k.minLength;
  }
  std::ostringstream report;
  s.printSeedInfo(params, report);  // threshold 0, length -1
  params.absoluteAbundanceThreshold = 1000.0;
  // The flag overrules both conditions, so the cluster counts as a seed although 50 is far below
  // 1000. The report still prints the measured values and the thresholds next to it.
  s.enforce = true;
  EXPECT_TRUE(s.seedCondition(params));
  s.printSeedInfo(params, report);
  std::ostringstream centroid;
  // Written through a stream with the default format, so the expected text rounds the number just
  // as the report does.
  centroid << kCentroid;
  // Both reports went into the same stream; they differ only in the enforce flag and the
  // threshold.
  EXPECT_EQ(report.str(),
            "\n>>>>>>>>>>>>>> found seed component (StringCluster):\n"
            "   mz: " + centroid.str() + ", rt: 12, intensity: 50, rt range: [10, 14]\n"
            "   enforce: 0\n"
            "   max raw peak intensity: 50 (threshold: 0)\n"
            "   #peaks: 5(threshold: -1)\n"
            "   => valid seed: 1\n"
            "\n>>>>>>>>>>>>>> found seed component (StringCluster):\n"
            "   mz: " + centroid.str() + ", rt: 12, intensity: 50, rt range: [10, 14]\n"
            "   enforce: 1\n"
            "   max raw peak intensity: 50 (threshold: 1000)\n"
            "   #peaks: 5(threshold: -1)\n"
            "   => valid seed: 1\n");

  TimsClusters const t = tims({kFrames});
  std::ostringstream timsReport;
  // Still uses the threshold of 1000, and this cluster is not enforced, so it is no valid seed.
  // The peak count is 3, the number of samples, not the six raw peaks.
  t[0].printSeedInfo(params, timsReport);
  EXPECT_NE(timsReport.str().find(", rt: 2, mobility: 0.875, intensity: 40, rt range: [1, 3]\n"),
            std::string::npos)
      << timsReport.str();
  EXPECT_NE(timsReport.str().find("   max raw peak intensity: 40 (threshold: 1000)\n   #peaks: 3(threshold: -1)\n"
                                  "   => valid seed: 0\n"),
            std::string::npos)
      << timsReport.str();
}

TEST(StringCluster4D, RawAndStringExtentsMobilityAndTheApexRow) {
  TimsClusters const c = tims({kFrames});
  StringCluster<Cluster4D> const& s = c[0];
  EXPECT_TRUE(s.hasMobility());
  EXPECT_TRUE(s.hasOwnSamples());
  ASSERT_EQ(s.numSamples(), 3u);
  EXPECT_EQ(std::vector<float>(s.getRangeRt().begin(), s.getRangeRt().end()), (std::vector<float>{1, 2, 3}));
  // The weighted means are 36.25 / 40, 1.75 / 2 and 1.75 / 2. All are binary fractions, so exact
  // comparison works here but not for the m/z.
  EXPECT_EQ(std::vector<float>(s.getRangeMob().begin(), s.getRangeMob().end()),
            (std::vector<float>{0.90625f, 0.875f, 0.875f}));

  EXPECT_EQ(s.getIntervalRt(false), (ClosedInterval<float>{1, 3}));
  // Averaging within a frame narrows the extent: the raw peaks reach from 499.9 to 500.3, the
  // samples only from 500.1 to 500.15. The mobility intervals below differ in the same way.
  EXPECT_EQ(s.getIntervalMz(true), (ClosedInterval<double>{499.9, 500.3}));           // raw peaks
  ClosedInterval<double> const stringMz = s.getIntervalMz(false);                        // samples
  EXPECT_NEAR(stringMz.lower, 500.1, 1e-9);
  EXPECT_NEAR(stringMz.upper, 500.15, 1e-9);
  EXPECT_EQ(s.getIntervalMob(true), (ClosedInterval<float>{0.75f, 1.0f}));
  EXPECT_EQ(s.getIntervalMob(false), (ClosedInterval<float>{0.875f, 0.90625f}));
  EXPECT_EQ(s.getBoundingBox(false, true).mobility, s.getIntervalMob(true));
  EXPECT_EQ(s.getBoundingBox(false, false).mobility, s.getIntervalMob(false));

  // The apex is the second frame (intensity 40); the row holds its values.
  Point4D const apex = s.getApex4D(false);
  EXPECT_EQ(apex.rt, 2.0f);
  EXPECT_EQ(apex.intensity, 40.0f);
  EXPECT_EQ(apex.mobility, 0.875f);
  EXPECT_NEAR(apex.mz, 500.1, 1e-9);
  EXPECT_EQ(s.getApex2D(), (Point2D{2.0f, 0.875f}));
  EXPECT_EQ(s.getApexIntensity(), 40.0f);
  EXPECT_EQ(s.maxPeakIntensity(), 40.0f);
  EXPECT_EQ(s.getChromatogramRtApex(), 2.0f);
  // String clusters meet this condition whatever the count: there are only six raw peaks here.
  EXPECT_TRUE(s.numTimsPeaksCondition(1000000));
  EXPECT_FALSE(s.getMobilogramInterval(0.5f, 1.0f).has_value());
  // Crossings of 30 (0.75 of 40): between (1, 25) and (2, 40), and between (2, 40) and (3, 20).
  ClosedInterval<float> raw;
  // The lower crossing is 1 + 5 / 15 and the upper one 2 + 10 / 20. A stretch factor of 1 leaves
  // the raw interval unchanged.
  ClosedInterval<float> const interval = s.getChromatogramInterval(0.75f, 1.0f, &raw);
  EXPECT_FLOAT_EQ(raw.lower, 1.0f + 1.0f / 3.0f);
  EXPECT_FLOAT_EQ(raw.upper, 2.5f);
  EXPECT_EQ(interval, raw);
  EXPECT_NEAR(s.calcCorrelation(s, DeisotopingParameters()), 1.0, 1e-6);
  // Both 25 and 20 lie below 30; the larger one, from the first frame, is returned with its
  // mobility.
  std::optional<Point4D> const below = s.getMaxBelowThreshold(30.0f);
  ASSERT_TRUE(below.has_value());
  EXPECT_EQ(below->rt, 1.0f);
  EXPECT_NEAR(below->mz, 500.15, 1e-9);
  EXPECT_EQ(below->intensity, 25.0f);
  EXPECT_EQ(below->mobility, 0.90625f);
}

TEST(StringCluster4D, PointAndWindowLookupsCheckTheMobility) {
  TimsClusters const c = tims({kFrames});
  StringCluster<Cluster4D> const& s = c[0];
  // At 1.5 the interpolated mobility is 0.890625 and the m/z 500.125.
  std::optional<Point2D2> const any = s.getPointAt(Point2D{1.5f, std::nullopt}, 0.0f);
  ASSERT_TRUE(any.has_value());
  EXPECT_NEAR(any->mz, 500.125, 1e-9);
  EXPECT_FLOAT_EQ(any->intensity, 32.5f);
  // The tolerance applies to the interpolated mobility: 0.89 is 0.0006 away from 0.890625 and
  // passes, while 0.87 and 0.91 are both about 0.02 away and fail with 0.01.
  EXPECT_TRUE(s.getPointAt(Point2D{1.5f, 0.89f}, 0.01f).has_value());
  EXPECT_FALSE(s.getPointAt(Point2D{1.5f, 0.87f}, 0.01f).has_value());
  EXPECT_FALSE(s.getPointAt(Point2D{1.5f, 0.91f}, 0.01f).has_value());

  float const noCap = std::numeric_limits<float>::max();
  // Both retention times are equal, which is enough, since the lookup reads at the lower one. The
  // mobility range has to contain the interpolated 0.890625.
  Box3D window{{1.5f, 1.5f}, {500.0, 500.2}, ClosedInterval<float>{0.885f, 0.895f}};
  EXPECT_FLOAT_EQ(s.intensityInWindow(window, noCap), 32.5f);
  // The first sample, at 0.90625, lies in this range, but the value interpolated at 1.5 does not,
  // so the intensity is zero.
  window.mobility = ClosedInterval<float>{0.9f, 1.0f};
  EXPECT_EQ(s.intensityInWindow(window, noCap), 0.0f);
  // Without a mobility range only retention time and m/z are checked.
  window.mobility.reset();
  EXPECT_FLOAT_EQ(s.intensityInWindow(window, noCap), 32.5f);
  // The area ignores the mobility window: (25 + 40) / 2 + (40 + 20) / 2.
  EXPECT_DOUBLE_EQ(s.getAreaIntensity({0, 10}, ClosedInterval<float>{5, 6}, false), 62.5);
}

TEST(StringCluster, ConstructorRefusesInconsistentPieces) {
  auto components = boost::make_shared<TimsComponentTable>();
  // The table has exactly one row, so handle 0 is valid and handle 1 points past the end.
  components->push_back(TimsComponentTable::row_type(0, 500.0, 1.0f, 0.9f, 10.0f, {500, 500}, {1, 1}, {0.9f, 0.9f}));
  StoreTable const one = test::storeTable({{1, 0.9f, 500.0, 10}});
  using C4 = StringCluster<Cluster4D>;
  // The valid call comes first. Each call after it changes a single argument, so the message can
  // be traced to that argument alone.
  EXPECT_NO_THROW(C4(C4::row_handle(components, 0), 0, 10, {500, 500}, ClosedInterval<float>{0.9f, 0.9f}, one));
  // With one sample the only valid apex index is 0.
  EXPECT_EQ(messageOf<std::logic_error>([&] {
              (void)C4(C4::row_handle(components, 0), 1, 10, {500, 500}, ClosedInterval<float>{0.9f, 0.9f}, one);
            }),
            "in StringCluster: apex index outside the samples");
  // The samples are given here, yet the missing mobility extent alone is enough for the refusal.
  EXPECT_EQ(messageOf<std::logic_error>([&] { (void)C4(C4::row_handle(components, 0), 0, 10, {500, 500}, std::nullopt, one); }),
            "in StringCluster<Cluster4D>: samples and mobility extent required");
  // The handle itself can be formed for a row that does not exist; it is the constructor that
  // rejects it.
  EXPECT_EQ(messageOf<std::logic_error>([&] {
              (void)C4(C4::row_handle(components, 1), 0, 10, {500, 500}, ClosedInterval<float>{0.9f, 0.9f}, one);
            }),
            "in StringCluster: no component row");
}

}  // namespace
}  // namespace qarn::algorithm::cluster_deisotoping
