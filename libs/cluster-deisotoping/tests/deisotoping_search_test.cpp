// The seed loop of the default search: the charge list, progress lines and reports,
// cancellation, the empty input and trace identifiers.
#include <cluster-deisotoping/deisotoping2015/deisotoping.hpp>
#include <cluster-deisotoping/deisotoping2015/isotope_cluster.hpp>
#include <cluster-deisotoping/isotp_cluster_tree.hpp>
#include <cluster-deisotoping/parameters/deisotoping_parameters.hpp>
#include <cluster-deisotoping/trace/signal_correlation.hpp>

#include "deisotoping2015_test_support.hpp"
#include "input_test_support.hpp"
#include "parameter_test_support.hpp"
#include "rasterize_test_support.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace qarn::algorithm::cluster_deisotoping::deisotoping2015 {
namespace {

using qarn::logging::Level;
using test::messageOf;

TEST(DeisotopingSearch, ChargeListRunsFromTheHighestAbsoluteChargeUnderBothPolarities) {
  using Range = boost::icl::discrete_interval<int>;
  EXPECT_EQ(buildChargeList(Range(1, 5), 1), (std::vector<std::int32_t>{5, 4, 3, 2, 1}));
  EXPECT_EQ(buildChargeList(Range(1, 3), -1), (std::vector<std::int32_t>{-3, -2, -1}));
  EXPECT_EQ(buildChargeList(Range(2, 2), 1), (std::vector<std::int32_t>{2}));
  EXPECT_EQ(buildChargeList(Range::closed(1, 4), 1), (std::vector<std::int32_t>{4, 3, 2, 1}));
  EXPECT_EQ(messageOf<std::logic_error>([] { buildChargeList(Range(3, 2), 1); }), "size > 1, by >= 0 and from > to");
  EXPECT_THROW(buildChargeList(Range(3, 1), 1), std::length_error);
}

/// A cluster that never seeds.
class NoSeed : public test::FixedCluster {
public:
  using FixedCluster::FixedCluster;
  bool seedCondition(DeisotopingParameters const&) const override { return false; }
};

std::shared_ptr<test::FixedInput> noSeeds(std::size_t count) {
  auto input = std::make_shared<test::FixedInput>();
  for (std::size_t i = 0; i < count; ++i) {
    input->add(std::make_unique<NoSeed>(500.0, 10.0f, Point2D{1.0f, std::nullopt}, std::nullopt));
    input->intensityOrder.push_back(i);
  }
  return input;
}

std::vector<std::string> progressLines(test::RecordingLogger const& log) { return log.linesFrom({"Progress: "}); }

TEST(DeisotopingSearch, ProgressEveryTenThousandSeedsInTheLogAndTheCallback) {
  auto const input = noSeeds(20001);
  IsotpClusterTree<Cluster3D> tree;
  test::RecordingLogger log(Level::INFO);
  test::ProgressCallback const callback;
  deisotoping(input, tree, DeisotopingParameters{}, &callback, log.logger);
  EXPECT_EQ(progressLines(log), (std::vector<std::string>{"Progress: 0% (1/20001)", "Progress: 49.9975% (10001/20001)",
                                                          "Progress: 99.995% (20001/20001)",
                                                          "Progress: 100% (20001/20001)"}));
  std::vector<double> const reports = callback.progress();
  ASSERT_EQ(reports.size(), 3u);
  EXPECT_DOUBLE_EQ(reports[0], 0.65);
  EXPECT_DOUBLE_EQ(reports[1], 0.65 + 0.35 * 10000.0 / 20001.0);
  EXPECT_DOUBLE_EQ(reports[2], 0.65 + 0.35 * 20000.0 / 20001.0);
  EXPECT_EQ(callback.polls(), 20001u);
  EXPECT_EQ(tree.size(), 0u);
}

TEST(DeisotopingSearch, AnEmptyInputLogsOnlyTheFinalLine) {
  auto const input = std::make_shared<test::FixedInput>();
  IsotpClusterTree<Cluster3D> tree;
  test::RecordingLogger log(Level::INFO);
  deisotoping(input, tree, DeisotopingParameters{}, nullptr, log.logger);
  EXPECT_EQ(progressLines(log), std::vector<std::string>{"Progress: 100% (0/0)"});
}

DeisotopingParameters chargeOne() {
  DeisotopingParameters p;
  p.chargeRange = boost::icl::discrete_interval<int>(1, 1);
  p.saturationFraction = 0.0f;
  p.minCorrelation = 0.0;  // the fixed clusters report a correlation of 0
  return p;
}

/// The features that a search of `input` over the charges lowest..highest, without saturation and
/// with the other parameters' defaults, leaves in its tree.
std::vector<IsotpClusterTreeValue> featuresOf(std::shared_ptr<InputDataBase const> const& input, int lowest,
                                              int highest) {
  DeisotopingParameters p;
  p.chargeRange = boost::icl::discrete_interval<int>(lowest, highest);
  p.saturationFraction = 0.0f;
  IsotpClusterTree<Cluster3D> tree;
  test::RecordingLogger log(Level::WARN);
  deisotoping(input, tree, p, nullptr, log.logger);
  return tree.getAll();
}

TEST(DeisotopingSearch, CancellationBeforeASeedLeavesTheTreeAsItWasAndLogsNoFinalLine) {
  for (std::size_t pollsBeforeCancel : {0u, 1u, 3u}) {
    auto const input = test::oneChargeOneFeature();
    IsotpClusterTree<Cluster3D> tree;
    test::RecordingLogger log(Level::INFO);
    test::CountdownCallback const callback(pollsBeforeCancel);
    deisotoping(input, tree, chargeOne(), &callback, log.logger);
    std::vector<std::string> const lines = progressLines(log);
    if (pollsBeforeCancel == 3u) {
      EXPECT_EQ(lines.back(), "Progress: 100% (3/3)");
      EXPECT_EQ(tree.size(), 1u);
    } else {
      EXPECT_EQ(tree.size(), pollsBeforeCancel == 0u ? 0u : 1u) << pollsBeforeCancel;
      for (std::string const& line : lines) EXPECT_NE(line, "Progress: 100% (3/3)");
    }
  }
}

TEST(DeisotopingSearch, AFeatureIsFoundOnceTheLastOfItsEqualSeedsStaying) {
  auto const input = test::oneChargeOneFeature();
  IsotpClusterTree<Cluster3D> tree;
  test::RecordingLogger log(Level::WARN);
  deisotoping(input, tree, chargeOne(), nullptr, log.logger);
  std::vector<IsotpClusterTreeValue> const all = tree.getAll();
  ASSERT_EQ(all.size(), 1u);
  auto const& c = dynamic_cast<IsotopeCluster const&>(*all[0].m_cluster);
  EXPECT_EQ(c.m_charge, 1);
  EXPECT_NEAR(c.m_monoMz, 1000.0, 1e-9);
  // Every peak of the feature seeds the same cluster in turn; on the tie the newcomer stays.
  EXPECT_EQ(c.seedId, 2u);
  EXPECT_EQ(c.m_id, 2u);
  EXPECT_FALSE(c.m_traceId);
}

TEST(DeisotopingSearch, AnEnforcedSeedNeedsOnlyMinNumClustersEnforce) {
  for (bool enforced : {false, true}) {
    auto input = std::make_shared<test::FixedInput>();
    input->addPeak(1001.0025, 550.0f);
    input->addPeak(1000.0, 1000.0f);
    input->intensityOrder = {1, 0};
    input->maxApexIntensity = 1000.0f;
    input->cluster(1).enforce = enforced;
    IsotpClusterTree<Cluster3D> tree;
    test::RecordingLogger log(Level::WARN);
    deisotoping(input, tree, chargeOne(), nullptr, log.logger);
    EXPECT_EQ(tree.size(), enforced ? 1u : 0u) << enforced;
  }
}

TEST(DeisotopingSearch, AnEnforcedLcmsSeedPlacesAScatteredIsotopeByItsCentroidAnIonMobilitySeedByItsPixel) {
  // The M+1 cluster's point lies 1.3 tolerances above its centroid: outside the predicted
  // interval, within the half-tolerance margin of an LC-MS trace. The enforced seed's reading of
  // two clusters is written only where its grid places that cluster by its centroid.
  DeisotopingParameters const p = chargeOne();
  double const scatter = 1.3 * p.massToleranceAt(1001.0025);
  for (bool ionMobility : {false, true}) {
    auto input = std::make_shared<test::FixedInput>();
    std::optional<float> const mobility = ionMobility ? std::optional<float>(1.0f) : std::nullopt;
    input->add(std::make_unique<test::FixedCluster>(1001.0025, 550.0f, Point2D{10.0f, mobility},
                                                    Point2D2{1001.0025 + scatter, 550.0f}));
    input->add(std::make_unique<test::FixedCluster>(1000.0, 1000.0f, Point2D{10.0f, mobility},
                                                    Point2D2{1000.0, 1000.0f}));
    input->intensityOrder = {1, 0};
    input->maxApexIntensity = 1000.0f;
    input->cluster(1).enforce = true;
    IsotpClusterTree<Cluster3D> tree;
    test::RecordingLogger log(Level::WARN);
    deisotoping(input, tree, p, nullptr, log.logger);
    ASSERT_EQ(tree.size(), ionMobility ? 0u : 1u) << ionMobility;
    if (ionMobility) continue;
    auto const& c = dynamic_cast<IsotopeCluster const&>(*tree.getAll()[0].m_cluster);
    EXPECT_NEAR(c.m_monoMz, 1000.0, 1e-9);
    EXPECT_EQ(c.seedId, 1u);
  }
}

TEST(DeisotopingSearch, TracedPassesGetTheirIdentifierPerAbsoluteChargeAndOneTraceRecordPerSeed) {
  auto const input = test::oneChargeOneFeature();
  IsotpClusterTree<Cluster3D> tree;
  test::RecordingLogger log(Level::TRACE);
  DeisotopingParameters p = chargeOne();
  p.chargeRange = boost::icl::discrete_interval<int>(1, 3);
  p.debugTraceRequested = true;
  p.debugTraceCharge = 0;
  p.debugTraceMz = 1000.0;
  p.debugTraceMzTol = 0.01;
  deisotoping(input, tree, p, nullptr, log.logger);
  ASSERT_EQ(tree.size(), 1u);
  // Seed 1 of 3 clusters traced at charge 1: identifier 1 + 0 x 3.
  EXPECT_EQ(tree.getAll()[0].m_cluster->m_traceId, std::optional<std::uint64_t>(1));
  std::vector<std::string> records;
  for (std::string const& line : log.lines()) {
    if (line.find("[TRACE]") != std::string::npos) records.push_back(line);
  }
  // The traced seed's record; then the later seeds of the same feature replace its cluster on a
  // tie, and each traced loser's record hands the identifier on to the winner.
  ASSERT_EQ(records.size(), 3u);
  EXPECT_NE(records[0].find(">>>>>>>>> isotopes for charge 3:"), std::string::npos);
  EXPECT_NE(records[0].find(">>>>>>>>> isotopes for charge 1:"), std::string::npos);
  EXPECT_NE(records[0].find(">>>>>>>>> created new isotope-cluster:"), std::string::npos);
  EXPECT_NE(records[1].find(">>>>>>>>> delete isotope cluster 0, conflicting with cluster 1:"), std::string::npos);
  EXPECT_NE(records[2].find(">>>>>>>>> delete isotope cluster 1, conflicting with cluster 2:"), std::string::npos);
}

TEST(DeisotopingSearch, AChargeTwoIonWhoseOddIsotopesDoNotCoEluteIsNotReadAtChargeOneFromItsEvenOnes) {
  // The isotopes of a charge-2 ion at m/z 1000 (the pattern of a mass near 2000). Its odd
  // isotopes may be trace pieces shared with another ion that do not correlate with the even
  // ones: the charge-2 reading then fails the correlated fraction, and the even isotopes alone,
  // one whole step apart, read as a charge-1 ion.
  struct Case {
    std::string name;
    bool oddPresent;
    int oddGroup;
    std::int32_t expectedCharge;
  };
  std::vector<Case> const cases = {
      {"all isotopes co-elute", true, 0, 2},
      {"the odd isotopes do not co-elute", true, 1, 2},
      {"no peaks between the even isotopes", false, 0, 1},
  };
  std::vector<float> const intensities = {5850.0f, 6560.0f, 4250.0f, 2010.0f, 760.0f};
  for (Case const& c : cases) {
    auto input = std::make_shared<test::FixedInput>();
    for (std::size_t i = 0; i < intensities.size(); ++i) {
      bool const odd = i % 2 == 1;
      if (odd && !c.oddPresent) continue;
      input->add(std::make_unique<test::GroupCluster>(1000.0 + 0.50125 * static_cast<double>(i), intensities[i],
                                                odd ? c.oddGroup : 0));
    }
    std::vector<std::uint64_t> order(input->size());
    for (std::uint64_t i = 0; i < order.size(); ++i) order[i] = i;
    std::sort(order.begin(), order.end(), [&](std::uint64_t a, std::uint64_t b) {
      return input->cluster(a).getApexIntensity() > input->cluster(b).getApexIntensity();
    });
    input->intensityOrder = order;
    input->maxApexIntensity = 6560.0f;
    std::vector<IsotpClusterTreeValue> const all = featuresOf(input, 1, 2);
    ASSERT_EQ(all.size(), 1u) << c.name;
    auto const& cluster = dynamic_cast<IsotopeCluster const&>(*all[0].m_cluster);
    EXPECT_EQ(cluster.m_charge, c.expectedCharge) << c.name;
    EXPECT_NEAR(cluster.m_monoMz, 1000.0, 1e-9) << c.name;
  }
}

TEST(DeisotopingSearch, AChargeTwoIonWhoseOddIsotopesMergeWithAnotherIonsLinesIsReadAtChargeTwo) {
  // The isotopes of a charge-2 ion at m/z 1000 (as above), wide in mobility. Its odd isotopes lie
  // 0.02 Da beside the lines of another ion, stronger over the whole cluster, which do not co-elute
  // with it: one cluster per pair of lines, whose centroid lies beside the ion's isotope, outside
  // the tolerance, while at the seed position the pixel holds both lines, its m/z halfway. The odd
  // positions hold half the pixel, and their elution, the other ion's, says nothing of co-elution:
  // the even isotopes, one whole step apart, are not read as a charge-1 ion alone. Even isotopes
  // each 0.02 Da beside a stronger line are pieces split off those lines (a ghost of that ion):
  // the pulls are not read there.
  struct Case {
    std::string name;
    double pixelOffset;  // of the odd clusters' pixel m/z from the ion's isotope
    bool besideStrongerLines;
    std::int32_t expectedCharge;
  };
  std::vector<Case> const cases = {
      {"the pixels pulled halfway towards the ion's isotopes", 0.01, false, 2},
      {"the pixels at the other ion's lines", 0.02, false, 1},
      {"the even isotopes beside stronger lines", 0.01, true, 1},
  };
  std::vector<float> const intensities = {5850.0f, 6560.0f, 4250.0f, 2010.0f, 760.0f};
  Point2D const apex{10.0f, 1.0f};
  for (Case const& c : cases) {
    auto input = std::make_shared<test::FixedInput>();
    for (std::size_t i = 0; i < intensities.size(); ++i) {
      double const mz = 1000.0 + 0.50125 * static_cast<double>(i);
      if (i % 2 == 0) {
        input->add(std::make_unique<test::GroupCluster>(mz, intensities[i], apex, Point2D2{mz, intensities[i]}, 0));
        if (!c.besideStrongerLines) continue;
        float const stronger = 3.0f * intensities[i];
        input->add(std::make_unique<test::GroupCluster>(mz - 0.02, stronger, apex, Point2D2{mz - 0.02, stronger}, 2));
        continue;
      }
      float const pixel = 2.0f * intensities[i];
      input->add(std::make_unique<test::GroupCluster>(mz + 0.02, 1.5f * pixel, apex,
                                                      Point2D2{mz + c.pixelOffset, pixel}, 1));
    }
    std::vector<std::uint64_t> order(input->size());
    for (std::uint64_t i = 0; i < order.size(); ++i) order[i] = i;
    std::sort(order.begin(), order.end(), [&](std::uint64_t a, std::uint64_t b) {
      return input->cluster(a).getApexIntensity() > input->cluster(b).getApexIntensity();
    });
    input->intensityOrder = order;
    input->maxApexIntensity = input->cluster(order.front()).getApexIntensity();
    std::vector<std::int32_t> charges;  // of the features at m/z 1000
    for (IsotpClusterTreeValue const& v : featuresOf(input, 1, 2)) {
      auto const& cluster = dynamic_cast<IsotopeCluster const&>(*v.m_cluster);
      if (std::abs(cluster.m_monoMz - 1000.0) < 1e-9) charges.push_back(cluster.m_charge);
    }
    EXPECT_EQ(charges, std::vector<std::int32_t>{c.expectedCharge}) << c.name;
  }
}

/// An LC-MS trace (piece) with samples, present at the seed's retention time of 20 s where it has
/// a point: it correlates with another as the traces' samples do.
class TraceCluster : public test::FixedCluster {
public:
  /// A trace without a point in the seed's spectrum is a piece elsewhere, no seed.
  TraceCluster(double mz, float pointIntensity, std::optional<Point2D2> point, std::vector<float> rt,
               std::vector<float> intensity)
      : FixedCluster(mz, pointIntensity, Point2D{20.0f, std::nullopt}, point), rt(std::move(rt)),
        intensity(std::move(intensity)) {}
  bool seedCondition(DeisotopingParameters const&) const override { return point.has_value(); }
  rt_range getChromatogramRtRange() const override { return rt; }
  intens_range getChromatogramIntensRange() const override { return intensity; }
  ClosedInterval<float> getIntervalRt(bool) const override { return {rt.front(), rt.back()}; }
  /// The first to the last sample at `fraction` of the highest or above (`scale` 1 alone).
  ClosedInterval<float> getChromatogramInterval(float fraction, float, ClosedInterval<float>*) const override {
    float const low = fraction * *std::max_element(intensity.begin(), intensity.end());
    std::size_t first = 0;
    while (intensity[first] < low) ++first;
    std::size_t last = intensity.size() - 1;
    while (intensity[last] < low) --last;
    return {rt[first], rt[last]};
  }
  double calcCorrelation(PeakCluster const& other, DeisotopingParameters const& params) const override {
    double zero = 0, best = 0, shift = 0;
    utils::correlateSignals(rt, intensity, other.getChromatogramRtRange(), other.getChromatogramIntensRange(), 0.0,
                            0.0, 0.0, params.minPointsInCommon, zero, best, shift);
    return std::isnan(zero) ? 0.0 : zero;
  }

private:
  std::vector<float> rt;
  std::vector<float> intensity;
};

/// Fixed LC-MS clusters that also answer the box query: every trace whose centroid lies in the
/// box's m/z interval and whose retention-time interval meets the box's.
class TraceInput : public test::FixedInput {
public:
  std::vector<std::uint64_t> getIntersecting(Box3D const& box) const override {
    std::vector<std::uint64_t> hits;
    for (std::uint64_t id = 0; id < size(); ++id) {
      PeakCluster const& c = *clusters[id];
      ClosedInterval<float> const rt = c.getIntervalRt(false);
      if (box.mz.contains(c.getRawMzCentroid()) && rt.lower <= box.rt.upper && box.rt.lower <= rt.upper) {
        hits.push_back(id);
      }
    }
    return hits;
  }
};

/// The samples of an LC-MS trace at every second from `from` to `to`: `level` plus an elution of
/// `height` at its apex `apex` (sigma 8 s), plus a scatter of +`noise` every `period`-th second
/// and -`noise`/2 at the others.
void elution(float height, float apex, float level, float noise, int period, float from, float to,
             std::vector<float>& rt, std::vector<float>& intensity) {
  rt.clear();
  intensity.clear();
  for (int i = 0; static_cast<float>(i) + from <= to; ++i) {
    float const t = from + static_cast<float>(i);
    rt.push_back(t);
    int const k = static_cast<int>(t);
    intensity.push_back(level + height * std::exp(-0.5f * (t - apex) * (t - apex) / 64.0f) +
                        (k % period == 0 ? noise : -0.5f * noise));
  }
}

TEST(DeisotopingSearch, AnLcmsIsotopeCutIntoPiecesIsJudgedOnItsPiecesJoinedAParallelLineIsNot) {
  // A charge-1 compound eluting over 0-40 s (apex 20 s): M+0 and M+1 whole traces, its weak M+2
  // line cut into three pieces by the scatter of its centroids. The piece in the seed's spectrum
  // holds a few spectra whose scatter gives it a slope of its own, and alone it does not
  // correlate with the seed; joined with the pieces before and after it, the line follows the
  // seed. Where those pieces run beside the middle one (a near-isobar's line), nothing is joined
  // and M+2 does not correlate; nor where they reach beyond the compound's elution (M+0 and M+1
  // over 10-30 s): they are then a longer line's.
  struct Case {
    char const* name;
    float before;  // the end of the piece before the middle one
    float after;   // the start of the piece after it
    float seedFrom;
    float seedTo;
    std::size_t features;
  };
  std::vector<Case> const cases = {
      {"pieces of one line", 13.0f, 26.0f, 0.0f, 40.0f, 1},
      {"a parallel line", 16.0f, 23.0f, 0.0f, 40.0f, 0},
      {"pieces beyond the seed", 13.0f, 26.0f, 10.0f, 30.0f, 0},
  };
  auto const profile = [](float height, float noise, int period, float from, float to, std::vector<float>& rt,
                          std::vector<float>& intensity) { elution(height, 20.0f, 0.0f, noise, period, from, to, rt, intensity); };
  for (Case const& c : cases) {
    auto input = std::make_shared<TraceInput>();
    std::vector<float> rt, intensity;
    profile(1000.0f, 4.0f, 2, c.seedFrom, c.seedTo, rt, intensity);
    input->add(std::make_unique<TraceCluster>(1000.0, 1000.0f, Point2D2{1000.0, 1000.0f}, rt, intensity));
    profile(550.0f, 2.0f, 2, c.seedFrom, c.seedTo, rt, intensity);
    std::reverse(intensity.begin(), intensity.end());  // the same profile, its noise mirrored
    input->add(std::make_unique<TraceCluster>(1001.0025, 550.0f, Point2D2{1001.0025, 550.0f}, rt, intensity));
    profile(180.0f, 4.0f, 3, 15.0f, 24.0f, rt, intensity);
    for (std::size_t k = 0; k < rt.size(); ++k) intensity[k] += 8.0f * (rt[k] - 19.5f);  // a slope of its own
    input->add(std::make_unique<TraceCluster>(1002.005, 180.0f, Point2D2{1002.005, 180.0f}, rt, intensity));
    profile(180.0f, 24.0f, 3, 2.0f, c.before, rt, intensity);
    input->add(std::make_unique<TraceCluster>(1002.005, 100.0f, std::nullopt, rt, intensity));
    profile(180.0f, 24.0f, 3, c.after, 38.0f, rt, intensity);
    input->add(std::make_unique<TraceCluster>(1002.005, 100.0f, std::nullopt, rt, intensity));
    input->intensityOrder = {0, 1, 2, 3, 4};
    input->maxApexIntensity = 1000.0f;
    std::vector<IsotpClusterTreeValue> const all = featuresOf(input, 1, 1);
    ASSERT_EQ(all.size(), c.features) << c.name;
    if (c.features == 0) continue;
    EXPECT_NEAR(dynamic_cast<IsotopeCluster const&>(*all[0].m_cluster).m_monoMz, 1000.0, 1e-9) << c.name;
  }
}

TEST(DeisotopingSearch, AnLcmsIsotopeWhoseTraceIsScatterAloneSaysNothingOfCoElution) {
  // A charge-1 compound eluting over 0-40 s (apex 20 s) with a weak M+2 over the same range. Where
  // the M+2 trace only scatters about one level, its correlation with the seed measures that
  // scatter and the compound stands on M+0 and M+1. An M+2 eluting on its own (apex 32 s) does
  // not co-elute. Where M+1 scatters as well, no isotope besides the seed shows co-elution.
  struct Case {
    char const* name;
    bool scatteredM1;
    float m2Height;  // an elution of its own at 32 s; 0: scatter about 180 alone
    std::size_t features;
  };
  std::vector<Case> const cases = {
      {"M+2 scatter", false, 0.0f, 1},
      {"M+2 another elution", false, 180.0f, 0},
      {"M+1 and M+2 scatter", true, 0.0f, 0},
  };
  for (Case const& c : cases) {
    auto input = std::make_shared<TraceInput>();
    std::vector<float> rt, intensity;
    elution(1000.0f, 20.0f, 0.0f, 4.0f, 2, 0.0f, 40.0f, rt, intensity);
    input->add(std::make_unique<TraceCluster>(1000.0, 1000.0f, Point2D2{1000.0, 1000.0f}, rt, intensity));
    if (c.scatteredM1) elution(0.0f, 20.0f, 550.0f, 275.0f, 3, 0.0f, 40.0f, rt, intensity);
    else elution(550.0f, 20.0f, 0.0f, 2.0f, 2, 0.0f, 40.0f, rt, intensity);
    input->add(std::make_unique<TraceCluster>(1001.0025, 550.0f, Point2D2{1001.0025, 550.0f}, rt, intensity));
    if (c.m2Height > 0.0f) elution(c.m2Height, 32.0f, 0.0f, 2.0f, 2, 0.0f, 40.0f, rt, intensity);
    else elution(0.0f, 20.0f, 180.0f, 90.0f, 3, 0.0f, 40.0f, rt, intensity);
    input->add(std::make_unique<TraceCluster>(1002.005, 180.0f, Point2D2{1002.005, 180.0f}, rt, intensity));
    input->intensityOrder = {0, 1, 2};
    input->maxApexIntensity = 1000.0f;
    std::vector<IsotpClusterTreeValue> const all = featuresOf(input, 1, 1);
    ASSERT_EQ(all.size(), c.features) << c.name;
    if (c.features == 0) continue;
    EXPECT_NEAR(dynamic_cast<IsotopeCluster const&>(*all[0].m_cluster).m_monoMz, 1000.0, 1e-9) << c.name;
  }
}

TEST(DeisotopingSearch, AnLcmsIsotopeLineWithoutACentroidInTheSeedsSpectrumIsReadFromItsPieceByTheSeedsProfile) {
  // A charge-1 compound with its apex at 20 s (sigma 8 s): M+0 and M+1 traces with points in the
  // seed's spectrum, and a piece of its M+2 line that has none there (its centroids fell into
  // another trace). Read at the seed's spectrum by the seed's profile, the piece gives M+2 and the
  // compound its third cluster. A seed cut on the rising edge of its elution (its top at its last
  // sample) holds no top to read by; a trace reaching beyond the seed's range is another
  // compound's, no piece of the seed's line; a piece rising where the seed falls (an elution of
  // its own, apex 32 s) does not co-elute.
  struct Case {
    char const* name;
    float seedTo;  // the end of the seed's and M+1's traces (from 0 s)
    float pieceFrom;
    float pieceTo;
    float pieceApex;
    std::size_t features;
  };
  std::vector<Case> const cases = {
      {"a piece within the seed's elution", 40.0f, 22.0f, 28.0f, 20.0f, 1},
      {"the seed a piece of the rising edge", 20.0f, 14.0f, 19.0f, 20.0f, 0},
      {"a trace reaching beyond the seed's range", 40.0f, 22.0f, 46.0f, 20.0f, 0},
      {"a piece eluting on its own", 40.0f, 22.0f, 28.0f, 32.0f, 0},
  };
  for (Case const& c : cases) {
    auto input = std::make_shared<TraceInput>();
    std::vector<float> rt, intensity;
    elution(1000.0f, 20.0f, 0.0f, 2.0f, 2, 0.0f, c.seedTo, rt, intensity);
    input->add(std::make_unique<TraceCluster>(1000.0, 1000.0f, Point2D2{1000.0, 1000.0f}, rt, intensity));
    elution(550.0f, 20.0f, 0.0f, 1.0f, 2, 0.0f, c.seedTo, rt, intensity);
    input->add(std::make_unique<TraceCluster>(1001.0025, 550.0f, Point2D2{1001.0025, 550.0f}, rt, intensity));
    elution(180.0f, c.pieceApex, 0.0f, 1.0f, 2, c.pieceFrom, c.pieceTo, rt, intensity);
    input->add(std::make_unique<TraceCluster>(1002.005, 180.0f, std::nullopt, rt, intensity));
    input->intensityOrder = {0, 1, 2};
    input->maxApexIntensity = 1000.0f;
    std::vector<IsotpClusterTreeValue> const all = featuresOf(input, 1, 1);
    ASSERT_EQ(all.size(), c.features) << c.name;
    if (c.features == 0) continue;
    auto const& cluster = dynamic_cast<IsotopeCluster const&>(*all[0].m_cluster);
    EXPECT_NEAR(cluster.m_monoMz, 1000.0, 1e-9) << c.name;
    EXPECT_EQ(cluster.m_charge, 1) << c.name;
  }
}

TEST(DeisotopingSearch, AnLcmsCompoundBesideANearIsobarIsJudgedWithoutTheSamplesMergedWithItsLines) {
  // A charge-1 compound eluting over 0-40 s (apex 20 s) with a near-isobar twice as strong 12 mDa
  // above each of its three lines, eluting with it. In a few spectra, different ones for each line, the
  // centroiding merges a line with the partner's: the compound's trace holds both intensities there
  // and the partner's trace has a hole. On those spikes the compound's isotopes fail the
  // correlation with its seed; without them they follow it. The same spikes where the partner's
  // traces have all their samples are the compound's own and it is not read; nor where the lines
  // merge in most spectra, so that a hole says nothing of which trace took the merged centroid.
  // Where the seed's line is whole and only its isotopes show spikes, each isotope is judged on its
  // own without them, and the compound is read as well.
  struct Case {
    char const* name;
    bool holes;        // the partner's traces lack the spectra where the compound's spike
    bool mostlyMerged;  // the lines merge in every second spectrum over the elution's top as well
    bool seedMerged;   // the seed's line merges with its partner's too
    std::size_t features;  // of the compound, at m/z 1000
  };
  std::vector<Case> const cases = {
      {"spikes at the partner's holes", true, false, true, 1},
      {"spikes of the compound's own", false, false, true, 0},
      {"lines merged in most spectra", true, true, true, 0},
      {"a whole seed line", true, false, false, 1},
  };
  struct Line {
    double mz;
    float height;
    std::vector<float> spikes;
  };
  std::vector<Line> const lines = {
      {1000.0, 1000.0f, {13, 17, 22, 26}}, {1001.0025, 550.0f, {15, 19, 24, 28}}, {1002.005, 180.0f, {14, 18, 23, 27}}};
  for (Case const& c : cases) {
    auto input = std::make_shared<TraceInput>();
    std::vector<float> rt, intensity;
    for (std::size_t l = 0; l < lines.size(); ++l) {
      Line const& line = lines[l];
      std::vector<float> spikes = l > 0 || c.seedMerged ? line.spikes : std::vector<float>{};
      if (c.mostlyMerged) {
        for (float t = 6.0f + static_cast<float>(l % 2); t <= 34.0f; t += 2.0f) {
          if (std::find(spikes.begin(), spikes.end(), t) == spikes.end()) spikes.push_back(t);
        }
      }
      elution(line.height, 20.0f, 0.0f, 0.0f, 1, 0.0f, 40.0f, rt, intensity);
      std::vector<float> partnerRt, partnerIntensity;
      for (std::size_t k = 0; k < rt.size(); ++k) {
        bool const merged = std::find(spikes.begin(), spikes.end(), rt[k]) != spikes.end();
        if (!merged || !c.holes) {
          partnerRt.push_back(rt[k]);
          partnerIntensity.push_back(2.0f * intensity[k]);
        }
        if (merged) intensity[k] *= 3.0f;
      }
      input->add(std::make_unique<TraceCluster>(line.mz, line.height, Point2D2{line.mz, line.height}, rt, intensity));
      double const partnerMz = line.mz + 0.012;
      input->add(std::make_unique<TraceCluster>(partnerMz, 2.0f * line.height, Point2D2{partnerMz, 2.0f * line.height},
                                                partnerRt, partnerIntensity));
    }
    input->intensityOrder = {1, 0, 3, 2, 5, 4};
    input->maxApexIntensity = 2000.0f;
    std::vector<IsotpClusterTreeValue> const all = featuresOf(input, 1, 1);
    std::size_t const atCompound = static_cast<std::size_t>(std::count_if(all.begin(), all.end(), [](auto const& v) {
      return std::abs(dynamic_cast<IsotopeCluster const&>(*v.m_cluster).m_monoMz - 1000.0) < 1e-6;
    }));
    EXPECT_EQ(atCompound, c.features) << c.name;
  }
}

TEST(DeisotopingSearch, AnLcmsIsotopeIsJudgedWithoutTheSamplesANearIsobarsLineMergedIntoIt) {
  // A charge-1 compound eluting over 0-40 s (apex 20 s) whose weak M+2 line runs beside a
  // near-isobar's line 12 mDa above it, twice as high and eluting with it. Over a stretch of
  // spectra on the falling flank the two lines are centroided as one: the M+2 trace holds both
  // lines' counts there and the other line's trace has no samples. That hump leaves M+2
  // uncorrelated with the seed; without it M+2 follows the seed. Where the other line has samples of its own at the spikes, or lies
  // farther away than a line's width (between two isotopes), the spikes are M+2's own.
  struct Case {
    char const* name;
    double otherOffset;  // the other line's m/z above M+2
    bool otherGaps;      // whether the other line lacks the spectra of the spikes
    std::size_t features;
  };
  std::vector<Case> const cases = {
      {"the other line has gaps at the spikes", 0.012, true, 1},
      {"the other line has samples of its own at the spikes", 0.012, false, 0},
      {"the other line lies beyond a line's width", 0.05, true, 0},
      {"the other line lies between two isotopes", 0.3, true, 0},
  };
  std::vector<float> const merged = {23.0f, 24.0f, 25.0f, 26.0f, 27.0f, 28.0f};
  auto const isMerged = [&](float t) { return std::find(merged.begin(), merged.end(), t) != merged.end(); };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.name);
    auto input = std::make_shared<TraceInput>();
    std::vector<float> rt, intensity;
    elution(1000.0f, 20.0f, 0.0f, 4.0f, 2, 0.0f, 40.0f, rt, intensity);
    input->add(std::make_unique<TraceCluster>(1000.0, 1000.0f, Point2D2{1000.0, 1000.0f}, rt, intensity));
    elution(550.0f, 20.0f, 0.0f, 2.0f, 2, 0.0f, 40.0f, rt, intensity);
    input->add(std::make_unique<TraceCluster>(1001.0025, 550.0f, Point2D2{1001.0025, 550.0f}, rt, intensity));
    std::vector<float> otherRt, otherIntensity;
    elution(400.0f, 20.0f, 0.0f, 6.0f, 3, 0.0f, 40.0f, otherRt, otherIntensity);
    elution(180.0f, 20.0f, 0.0f, 2.0f, 2, 0.0f, 40.0f, rt, intensity);
    for (std::size_t k = 0; k < rt.size(); ++k) {
      if (isMerged(rt[k])) intensity[k] += otherIntensity[k];
    }
    float const m2Point = intensity[20];
    input->add(std::make_unique<TraceCluster>(1002.005, m2Point, Point2D2{1002.005, m2Point}, rt, intensity));
    if (c.otherGaps) {
      std::vector<float> keptRt, keptIntensity;
      for (std::size_t k = 0; k < otherRt.size(); ++k) {
        if (isMerged(otherRt[k])) continue;
        keptRt.push_back(otherRt[k]);
        keptIntensity.push_back(otherIntensity[k]);
      }
      otherRt = keptRt;
      otherIntensity = keptIntensity;
    }
    input->add(
        std::make_unique<TraceCluster>(1002.005 + c.otherOffset, 400.0f, std::nullopt, otherRt, otherIntensity));
    input->intensityOrder.clear();
    for (std::uint64_t id = 0; id < input->size(); ++id) input->intensityOrder.push_back(id);
    input->maxApexIntensity = 1000.0f;
    std::vector<IsotpClusterTreeValue> const all = featuresOf(input, 1, 1);
    ASSERT_EQ(all.size(), c.features);
    if (c.features == 0) continue;
    EXPECT_NEAR(dynamic_cast<IsotopeCluster const&>(*all[0].m_cluster).m_monoMz, 1000.0, 1e-9);
  }
}

}  // namespace
}  // namespace qarn::algorithm::cluster_deisotoping::deisotoping2015
