// The cut along mobility of a cluster that holds two ions of one m/z: two planted ions at given
// distances are cut between them, one ion with a tail, noise, a weak neighbour or a slightly wider
// profile is not; the profile is judged in mobility units where cells change width; and a whole
// rasterisation cuts such a cluster in two while the valley split alone keeps it whole, and cuts
// a piece of a valley split that holds such a pair as well.
#include <cluster-deisotoping/parameters/raster_split_params.hpp>
#include <cluster-deisotoping/raster/mobility_pair_split.hpp>
#include <cluster-deisotoping/raster/raster_cluster.hpp>
#include <cluster-deisotoping/raster/raster_container.hpp>
#include <cluster-deisotoping/raster/rasterize.hpp>
#include <cluster-deisotoping/store/flat_cluster_container.hpp>
#include <cluster-deisotoping/store/structured_cluster_container.hpp>

#include <deisotoping-testdata/cluster_table.hpp>

#include "input_test_support.hpp"
#include "rasterize_test_support.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace qarn::algorithm::cluster_deisotoping {
namespace {

using qarn::logging::Level;
using test::RecordingLogger;

/// One ion's own mobility sigma in the profiles below (mobility units = cells of width 1).
constexpr double kSigma = 4.0;
constexpr int kBox = 1;

struct Ion {
  double apex;
  double sigma;
  double height;
};

/// A profile of `cells` cells of width `sizes(j)` whose masses are the ions' Gaussians integrated
/// over each cell (sampled at 8 points), plus `extra(x)` per mobility unit.
template <class Sizes, class Extra>
MobilityProfile profileOf(std::size_t cells, std::vector<Ion> const& ions, Sizes sizes, Extra extra) {
  MobilityProfile p;
  double edge = 0.0;
  for (std::size_t j = 0; j < cells; ++j) {
    double const size = sizes(j);
    double mass = 0.0;
    for (int s = 0; s < 8; ++s) {
      double const x = edge + (s + 0.5) * size / 8.0;
      double density = extra(x);
      for (Ion const& ion : ions) density += ion.height * std::exp(-0.5 * std::pow((x - ion.apex) / ion.sigma, 2));
      mass += density * size / 8.0;
    }
    p.mass.push_back(mass);
    p.centre.push_back(edge + 0.5 * size);
    p.size.push_back(size);
    edge += size;
  }
  return p;
}

MobilityProfile uniform(std::vector<Ion> const& ions) {
  return profileOf(
      60, ions, [](std::size_t) { return 1.0; }, [](double) { return 0.0; });
}

MobilityPairSplit defaultRule() {
  RasterSplitParams const defaults;
  return MobilityPairSplit(kSigma, kBox, defaults.timsPairSplitWidthFactor, defaults.timsPairSplitSpreadFactor,
                           defaults.timsPairSplitMinShare);
}

TEST(MobilityPairSplit, TwoPlantedIonsAreCutBetweenThemOneIonWithATailNoiseOrAWeakNeighbourIsNot) {
  struct Case {
    std::string name;
    MobilityProfile profile;
    bool cut;
  };
  std::mt19937_64 random(11);
  std::normal_distribution<double> jitter(0.0, 0.1);
  std::vector<double> noise(60);
  for (double& v : noise) v = jitter(random);
  MobilityProfile noisy = uniform({{30.0, kSigma, 1000.0}});
  for (std::size_t j = 0; j < noisy.cells(); ++j) noisy.mass[j] *= 1.0 + noise[j];
  MobilityProfile flatNoise = uniform({{30.0, kSigma, 1000.0}});
  for (std::size_t j = 0; j < flatNoise.cells(); ++j) flatNoise.mass[j] += 40.0 * std::abs(noise[j]);

  std::vector<Case> const cases{
      {"equal ions 2.5 sigma apart (no valley)", uniform({{25.0, kSigma, 1000.0}, {35.0, kSigma, 1000.0}}), true},
      {"ions 3 sigma apart, 1 : 3", uniform({{24.0, kSigma, 300.0}, {36.0, kSigma, 900.0}}), true},
      {"ions 4 sigma apart, 1 : 4", uniform({{22.0, kSigma, 1000.0}, {38.0, kSigma, 250.0}}), true},
      {"ions 5 sigma apart, equal", uniform({{20.0, kSigma, 500.0}, {40.0, kSigma, 500.0}}), true},
      // One peak leaves only some 2.5 % of such a profile's power unexplained.
      {"ions 3.5 sigma apart, 1 : 6", uniform({{23.0, kSigma, 1200.0}, {37.0, kSigma, 200.0}}), true},
      {"one ion", uniform({{30.0, kSigma, 1000.0}}), false},
      {"one ion, 10 % noise per cell", noisy, false},
      {"one ion on a noise floor", flatNoise, false},
      {"one ion 15 % wider than the run's", uniform({{30.0, 1.15 * kSigma, 1000.0}}), false},
      {"one ion with a tail to one side",
       profileOf(
           60, {{25.0, kSigma, 1000.0}}, [](std::size_t) { return 1.0; },
           [](double x) { return x > 25.0 ? 150.0 * std::exp(-(x - 25.0) / 10.0) : 0.0; }),
       false},
      {"one ion beside a neighbour of 1/20 at 3 sigma", uniform({{24.0, kSigma, 1000.0}, {36.0, kSigma, 50.0}}),
       false},
      {"ions 1.5 sigma apart: not told from one wider ion", uniform({{27.0, kSigma, 1000.0}, {33.0, kSigma, 1000.0}}),
       false},
  };
  MobilityPairSplit const rule = defaultRule();
  for (Case const& c : cases) {
    std::size_t const first = rule.cut(c.profile);
    EXPECT_EQ(first != 0, c.cut) << c.name << ": cut at " << first;
  }
  // Where the cut lies: midway between equal ions, nearer the weaker of unequal ones.
  EXPECT_NEAR(static_cast<double>(rule.cut(cases[0].profile)), 30.5, 1.0);
  std::size_t const unequal = rule.cut(cases[1].profile);
  EXPECT_GT(unequal, 24u);
  EXPECT_LE(unequal, 30u);
}

// Single ions of one run differ in mobility width: with the run's range of widths, one ion up to
// that many times as wide as the typical one is one peak of its own width, not two of the typical
// width; pairs whose profile no single peak of the range explains are still cut.
TEST(MobilityPairSplit, AWideSingleIonWithinTheRunsRangeOfWidthsIsNotCut) {
  RasterSplitParams const defaults;
  auto const rule = [&](double range) {
    return MobilityPairSplit(kSigma, kBox, defaults.timsPairSplitWidthFactor, defaults.timsPairSplitSpreadFactor,
                             defaults.timsPairSplitMinShare, range);
  };
  MobilityProfile const wide = uniform({{30.0, 1.4 * kSigma, 1000.0}});
  EXPECT_NE(rule(1.0).cut(wide), 0u) << "one width only: taken for two ions";
  EXPECT_EQ(rule(1.45).cut(wide), 0u);
  EXPECT_EQ(rule(1.45).cut(uniform({{30.0, 1.25 * kSigma, 1000.0}})), 0u);
  EXPECT_NE(rule(1.45).cut(uniform({{20.0, kSigma, 500.0}, {40.0, kSigma, 500.0}})), 0u);
  EXPECT_NE(rule(1.45).cut(uniform({{22.0, kSigma, 1000.0}, {38.0, kSigma, 250.0}})), 0u);
  // Out-of-range settings are held to 1 to kMaxWidthRange.
  EXPECT_NE(rule(0.5).cut(wide), 0u);
  EXPECT_NE(rule(std::nan("")).cut(wide), 0u);
}

TEST(MobilityPairSplit, EitherFactorAtZeroOrNoTypicalSigmaSwitchesTheCutOff) {
  MobilityProfile const pair = uniform({{25.0, kSigma, 1000.0}, {35.0, kSigma, 1000.0}});
  EXPECT_NE(defaultRule().cut(pair), 0u);
  for (MobilityPairSplit const& off :
       {MobilityPairSplit(kSigma, kBox, 0.0, 1.4, 0.15), MobilityPairSplit(kSigma, kBox, 1.2, 0.0, 0.15),
        MobilityPairSplit(0.0, kBox, 1.2, 1.4, 0.15)}) {
    EXPECT_FALSE(off.enabled());
    EXPECT_EQ(off.cut(pair), 0u);
  }
  // A stricter share refuses the 1 : 4 pair the default cuts.
  MobilityProfile const unequal = uniform({{22.0, kSigma, 1000.0}, {38.0, kSigma, 250.0}});
  EXPECT_NE(defaultRule().cut(unequal), 0u);
  EXPECT_EQ(MobilityPairSplit(kSigma, kBox, 1.2, 1.4, 0.3).cut(unequal), 0u);
  // On cells wider than one ion's sigma the profile has no shape to judge: a pair 5 sigma apart
  // is not cut there.
  MobilityPairSplit const rule = defaultRule();
  EXPECT_TRUE(rule.resolves(1.0));
  EXPECT_FALSE(rule.resolves(5.0));
  EXPECT_EQ(rule.cut(profileOf(
                12, {{20.0, kSigma, 1000.0}, {40.0, kSigma, 1000.0}}, [](std::size_t) { return 5.0; },
                [](double) { return 0.0; })),
            0u);
  // Too short or too long profiles are not fitted.
  EXPECT_EQ(defaultRule().cut(profileOf(
                2, {{1.0, kSigma, 1.0}}, [](std::size_t) { return 1.0; }, [](double) { return 0.0; })),
            0u);
  EXPECT_EQ(defaultRule().cut(profileOf(
                MobilityPairSplit::kMaxCells + 1, {{80.0, kSigma, 1000.0}, {90.0, kSigma, 1000.0}},
                [](std::size_t) { return 1.0; }, [](double) { return 0.0; })),
            0u);
}

TEST(MobilityPairSplit, CellsThatChangeWidthUnderOneIonDoNotMakeItLookLikeTwo) {
  // The raster's mobility cells change width along the axis; counted per cell, one ion over
  // such a step looks wide and lopsided. Judged per mobility unit it is one ion; a pair over the
  // same step is still cut.
  auto const step = [](std::size_t j) { return j < 30 ? 1.0 : 0.5; };
  auto const none = [](double) { return 0.0; };
  MobilityPairSplit const rule = defaultRule();
  EXPECT_EQ(rule.cut(profileOf(70, {{30.0, kSigma, 1000.0}}, step, none)), 0u);
  EXPECT_NE(rule.cut(profileOf(70, {{25.0, kSigma, 1000.0}, {35.0, kSigma, 1000.0}}, step, none)), 0u);
}

TEST(MobilityPairSplit, ProfileWidthsAndTheOwnSigmaOfOneIon) {
  MobilityProfile const one = uniform({{30.0, kSigma, 1000.0}});
  double const smoothed = std::sqrt(kSigma * kSigma + 1.0 / 12.0);
  EXPECT_NEAR(one.spread(), smoothed, 0.02);
  EXPECT_NEAR(one.halfMaxWidth(), 2.3548 * smoothed, 0.15);
  EXPECT_NEAR(MobilityPairSplit::ownSigma(one.spread(), 1.0, kBox), kSigma, 0.02);
  // A box of 3 cells adds 9/12 cells².
  EXPECT_NEAR(MobilityPairSplit::ownSigma(std::sqrt(16.75), 1.0, 3), kSigma, 1e-9);
  EXPECT_EQ(MobilityPairSplit::ownSigma(0.1, 1.0, 3), 0.0);
  EXPECT_EQ(MobilityProfile{}.halfMaxWidth(), 0.0);
  EXPECT_EQ(MobilityProfile{}.spread(), 0.0);
}

/// A store of clusters on the default grid without jitter: single ions at several m/z and
/// mobilities (the run's typical width), then the shapes of `extra`.
void fillRun(StructuredClusterContainer& store, std::vector<testdata::ClusterShape> const& extra) {
  testdata::AcquisitionGrid const grid;
  testdata::PeakNoise noise;
  noise.intensityJitter = 0.0;
  noise.mzJitterPpm = 0.0;
  std::mt19937_64 random(3);
  for (int k = 0; k < 12; ++k) {
    testdata::Hump const hump{60.0 + 20.0 * k, 4.0, 80.0 + 20.0 * k, 6.0, 2000.0 + 100.0 * k};
    store.add(testdata::makePeakList({300.0 + 10.0 * k, {hump}}, grid, noise, random));
  }
  for (testdata::ClusterShape const& shape : extra) store.add(testdata::makePeakList(shape, grid, noise, random));
}

/// The raster clusters of `mz` after rasterising the run with `extra` (deghosting off).
std::vector<RasterCluster const*> piecesAt(std::vector<testdata::ClusterShape> const& extra, double mz,
                                           float widthFactor, std::shared_ptr<RasterContainer>& container) {
  StructuredClusterContainer store;
  fillRun(store, extra);
  container = std::make_shared<RasterContainer>();
  auto flat = std::make_shared<FlatClusterContainer>();
  ClusterProcessingParams params = test::rasterParams(false);
  params.rasterization.timsDeghosting = false;
  params.rasterization.rasterSplit.timsPairSplitWidthFactor = widthFactor;
  RecordingLogger log(Level::ERROR);
  rasterize(store, container, flat, params, nullptr, log.logger);
  std::vector<RasterCluster const*> found;
  for (RasterCluster const* c : container->clusters())
    if (std::abs(c->getMzCentroid() - mz) < 0.01) found.push_back(c);
  return found;
}

TEST(MobilityPairSplit, ARunCutsTwoCoElutingIonsWithoutValleyInTwoAndKeepsOneIonWhole) {
  // Two ions 2.5 sigma (15 scans) apart in mobility, co-eluting: no valley the default split
  // factor could see. Each piece carries the peaks of one side, and all of them.
  testdata::Hump const a{150.0, 4.0, 190.0, 6.0, 3000.0};
  testdata::Hump b = a;
  b.apexScan += 15.0;
  b.apexIntensity = 2000.0;
  testdata::Hump const single{150.0, 4.0, 250.0, 6.0, 3000.0};
  std::vector<testdata::ClusterShape> const shapes{{700.0, {a, b}}, {800.0, {single}}};

  std::shared_ptr<RasterContainer> container;
  std::vector<RasterCluster const*> const whole = piecesAt(shapes, 700.0, 0.0f, container);
  ASSERT_EQ(whole.size(), 1u) << "the valley split alone already cuts the pair";
  std::uint64_t const peaks = whole[0]->numPeaks();

  std::vector<RasterCluster const*> const pieces = piecesAt(shapes, 700.0, 1.2f, container);
  ASSERT_EQ(pieces.size(), 2u);
  EXPECT_EQ(pieces[0]->numPeaks() + pieces[1]->numPeaks(), peaks);
  ClosedInterval<float> const mobA = pieces[0]->getIntervalMob(true), mobB = pieces[1]->getIntervalMob(true);
  EXPECT_TRUE(mobA.upper < mobB.lower || mobB.upper < mobA.lower) << "the pieces' peaks overlap in mobility";
  EXPECT_EQ(piecesAt(shapes, 800.0, 1.2f, container).size(), 1u);
  // Every single ion of the run stays whole.
  EXPECT_EQ(container->size(), 12u + 2u + 1u);
}

TEST(MobilityPairSplit, APieceOfAValleySplitThatHoldsTwoIonsSideBySideInMobilityIsCutToo) {
  // A pair 2.5 sigma apart in mobility (2 : 3, no valley in mobility) co-elutes; a third ion of
  // the same m/z elutes well after it, so the cluster splits at the valley in retention time.
  // The piece of the pair is cut along mobility again; the later ion's piece stays whole.
  testdata::Hump const strong{150.0, 4.0, 190.0, 6.0, 3000.0};
  testdata::Hump weak = strong;
  weak.apexScan += 15.0;
  weak.apexIntensity = 2000.0;
  testdata::Hump later = strong;
  later.apexFrame += 40.0;
  std::vector<testdata::ClusterShape> const shapes{{700.0, {strong, weak, later}}};

  std::shared_ptr<RasterContainer> container;
  std::vector<RasterCluster const*> const valleyOnly = piecesAt(shapes, 700.0, 0.0f, container);
  ASSERT_EQ(valleyOnly.size(), 2u) << "the valley split should part the two elutions";
  std::uint64_t const peaks = valleyOnly[0]->numPeaks() + valleyOnly[1]->numPeaks();

  std::vector<RasterCluster const*> const pieces = piecesAt(shapes, 700.0, 1.2f, container);
  ASSERT_EQ(pieces.size(), 3u);
  std::uint64_t total = 0;
  for (RasterCluster const* piece : pieces) total += piece->numPeaks();
  EXPECT_EQ(total, peaks);
  // Two pieces of the first elution (frame 150, 25 s; the later one starts near 27 s), apart in
  // mobility; the later one whole.
  std::vector<RasterCluster const*> early;
  for (RasterCluster const* piece : pieces)
    if (piece->getIntervalRt(true).lower < 26.0f) early.push_back(piece);
  ASSERT_EQ(early.size(), 2u);
  ClosedInterval<float> const mobA = early[0]->getIntervalMob(true), mobB = early[1]->getIntervalMob(true);
  EXPECT_TRUE(mobA.upper < mobB.lower || mobB.upper < mobA.lower) << "the pieces' peaks overlap in mobility";
  EXPECT_EQ(container->size(), 12u + 3u);
}

}  // namespace
}  // namespace qarn::algorithm::cluster_deisotoping
