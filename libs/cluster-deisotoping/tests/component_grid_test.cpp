// The candidate components of a seed on the grid of isotope positions: its shape, the walk bounds,
// the gap rules, the reference m/z of each step, the grid helpers and the grid of a mass without
// isotope pattern.
#include <cluster-deisotoping/averagine_pattern_source.hpp>
#include <cluster-deisotoping/deisotoping2015/component_grid.hpp>
#include <cluster-deisotoping/input/input_data.hpp>
#include <cluster-deisotoping/parameters/deisotoping_parameters.hpp>

#include "deisotoping2015_test_support.hpp"
#include "input_test_support.hpp"
#include "parameter_test_support.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>

namespace qarn::algorithm::cluster_deisotoping::deisotoping2015 {
namespace {

using test::FixedCluster;
using test::FixedInput;
using test::RecordingPredictor;

constexpr double kSeedMz = 500.0;
Point2D const kSeedPosition{10.0f, std::nullopt};

/// The positions of the grid that hold components, as isotope positions, each with its count.
std::string filled(ComponentGrid const& grid) {
  std::ostringstream os;
  for (std::size_t i = 0; i < grid.size(); ++i) {
    if (grid[i].empty()) continue;
    os << grid[i].front().pos << "x" << grid[i].size() << " ";
  }
  return os.str();
}

/// An input with one cluster at every listed isotope offset from the seed (spacing 1) and the
/// seed itself as cluster 0.
void addOffsets(FixedInput& input, std::vector<int> const& isotopes) {
  input.addPeak(kSeedMz, 1000.0f);
  for (int k : isotopes) input.addPeak(kSeedMz + k, 100.0f);
}

ComponentData seedEntry() { return {0, kSeedMz, 1000.0f, 0}; }

TEST(ComponentGrid, HasTwoHMinusOnePositionsWithTheSeedAloneInTheMiddleAndWalksAtMostMaxIsotopesMinusOne) {
  FixedInput input;
    addOffsets(input, {-5, -4, -3, -2, -1, 1, 2, 3, 4, 5});
  RecordingPredictor const predictor(kSeedMz, 6);
  DeisotopingParameters params;
  params.maxIsotopes = 3;
  ComponentGrid const grid = findComponents(input, seedEntry(), predictor, kSeedPosition, params);

  ASSERT_EQ(grid.size(), 11u);
  EXPECT_EQ(grid[5], (std::vector<ComponentData>{seedEntry()}));
  // Only two positions on each side are searched although the input has five.
  EXPECT_EQ(filled(grid), "-2x1 -1x1 0x1 1x1 2x1 ");
  EXPECT_EQ(grid[3].front().pos, -2);  // the farthest position below comes first
  EXPECT_EQ(grid[7].front().pos, 2);
  std::vector<std::int32_t> asked;
  for (auto const& call : predictor.calls) asked.push_back(call.second);
  EXPECT_EQ(asked, (std::vector<std::int32_t>{-1, -2, 1, 2}));
}

TEST(ComponentGrid, MaxIsotopesOfOneOrLessSearchesNothingAndKeepsTheSeedInTheMiddle) {
  for (std::int32_t maxIsotopes : {1, 0, -3}) {
    FixedInput input;
    addOffsets(input, {-1, 1});
    RecordingPredictor const predictor(kSeedMz, 4);
    DeisotopingParameters params;
    params.maxIsotopes = maxIsotopes;
    ComponentGrid const grid = findComponents(input, seedEntry(), predictor, kSeedPosition, params);
    ASSERT_EQ(grid.size(), 7u) << maxIsotopes;
    EXPECT_EQ(filled(grid), "0x1 ") << maxIsotopes;
    EXPECT_EQ(grid[3].front(), seedEntry()) << maxIsotopes;
    EXPECT_TRUE(predictor.calls.empty()) << maxIsotopes;
  }
}

TEST(ComponentGrid, APredictorWithoutIsotopesGivesTheSeedPositionAlone) {
  for (std::int32_t isotopes : {0, 1}) {
    FixedInput input;
    addOffsets(input, {-1, 1});
    RecordingPredictor const predictor(kSeedMz, isotopes);
    ComponentGrid const grid = findComponents(input, seedEntry(), predictor, kSeedPosition, DeisotopingParameters());
    EXPECT_EQ(grid, (ComponentGrid{{seedEntry()}})) << isotopes;
    EXPECT_TRUE(predictor.calls.empty()) << isotopes;
  }
}

TEST(ComponentGrid, AMassWithoutAveraginePatternGivesAPredictorWithoutIsotopesAndTheSeedAlone) {
  // With buckets of 0.5 the bucket of m/z 0.1 is centred on mass 0.25, whose averagine rounds to
  // no atom at all: no pattern, a predictor that places nothing, and a grid of the seed alone.
  PatternParameters patternParams;
  patternParams.patternMzStep = 0.5f;
  patternParams.chargeRange = boost::icl::discrete_interval<int>(0, 0);  // nothing prebuilt
  AveraginePatternSource2 source(patternParams);
  auto const predictor = source.getPredictor(0.1, 1, 0.01);
  EXPECT_EQ(predictor->numIsotopes(), 0);
  EXPECT_TRUE(source.getPattern(0.1, 1, nullptr, false).masses.empty());
  // The predictor still answers on the side the sign of k gives.
  EXPECT_GT(predictor->predict(0.1, 1).lower, 0.1);
  EXPECT_LT(predictor->predict(0.1, -1).upper, 0.1);

  FixedInput input;
  input.addPeak(0.1, 50.0f);
  input.addPeak(1.1025, 5.0f);
  ComponentData const seed{0, 0.1, 50.0f, 0};
  DeisotopingParameters params;
  ComponentGrid const grid = findComponents(input, seed, *predictor, kSeedPosition, params);
  EXPECT_EQ(grid, (ComponentGrid{{seed}}));
  EXPECT_TRUE(input.queries.empty());
}

TEST(ComponentGrid, AGridFoundIntoAUsedOneIsTheGridFoundAnew) {
  // Into grids of other sizes whose positions hold components of another seed: a longer walk
  // with a gap, a grid of the seed alone, a shorter walk, and one into an empty grid.
  FixedInput input;
  addOffsets(input, {-2, -1, 1, 2, 4, 5});
  DeisotopingParameters params;
  ComponentData const stale{3, 900.0, 1.0f, 99};
  for (std::int32_t isotopes : {7, 1, 3, 6}) {
    RecordingPredictor const predictor(kSeedMz, isotopes);
    ComponentGrid const expected = findComponents(input, seedEntry(), predictor, kSeedPosition, params);
    for (std::size_t size : {0u, 1u, 5u, 13u, 20u}) {
      ComponentGrid used(size, std::vector<ComponentData>{stale, stale});
      findComponents(used, input, seedEntry(), predictor, kSeedPosition, params);
      EXPECT_EQ(used, expected) << isotopes << "/" << size;
    }
  }
}

TEST(ComponentGrid, GapRulesDependOnTheSubstanceClass) {
  struct Case {
    SubstanceClass::name substanceClass;
    std::int32_t allowedGaps;
    std::vector<int> present;  // isotope offsets above the seed with a cluster
    std::string expected;      // filled positions
    std::size_t queries;       // positions searched above the seed
  };
  std::vector<Case> const cases = {
      // Other classes stop at the first empty position; it stays appended as an empty position.
      {SubstanceClass::Peptides, 1, {1, 3, 4}, "0x1 1x1 ", 2},
      {SubstanceClass::Glycans, 3, {2, 3}, "0x1 ", 1},
      // Small molecules bridge one empty position ...
      {SubstanceClass::SmallMolecules, 1, {1, 3, 4}, "0x1 1x1 3x1 4x1 ", 5},
      // ... never two in a row ...
      {SubstanceClass::SmallMolecules, 5, {1, 4}, "0x1 1x1 ", 3},
      // ... and never a second one later in the same direction.
      {SubstanceClass::SmallMolecules, 1, {1, 3, 5}, "0x1 1x1 3x1 ", 4},
      {SubstanceClass::SmallMolecules, 2, {1, 3, 5}, "0x1 1x1 3x1 5x1 ", 5},
      {SubstanceClass::SmallMolecules, 0, {2}, "0x1 ", 1},
  };
  for (Case const& c : cases) {
    FixedInput input;
    addOffsets(input, c.present);
    RecordingPredictor const predictor(kSeedMz, 6);
    DeisotopingParameters params;
    params.substanceClass = c.substanceClass;
    params.smallMoleculesAllowedGaps = c.allowedGaps;
    ComponentGrid grid{{seedEntry()}};
    findComponentsSingleDirection(input, grid, predictor, kSeedPosition, 6, params);
    EXPECT_EQ(filled(grid), c.expected) << c.substanceClass << "/" << c.allowedGaps;
    EXPECT_EQ(input.queries.size(), c.queries) << c.substanceClass << "/" << c.allowedGaps;
    EXPECT_EQ(grid.size(), 1 + c.queries) << c.substanceClass << "/" << c.allowedGaps;
  }
}

TEST(ComponentGrid, CandidatesAreOrderedByIntensityAndTheMostIntenseSetsTheNextReference) {
  FixedInput input;
  input.addPeak(kSeedMz, 1000.0f);
  std::uint64_t const weak = input.addPeak(501.0, 10.0f);
  std::uint64_t const strong = input.addPeak(501.05, 50.0f);
  std::uint64_t const medium = input.addPeak(500.98, 20.0f);
  input.addPeak(502.05, 5.0f);
  RecordingPredictor const predictor(kSeedMz, 4);
  DeisotopingParameters params;
  ComponentGrid grid{{seedEntry()}};
  findComponentsSingleDirection(input, grid, predictor, kSeedPosition, 4, params);

  ASSERT_EQ(grid.size(), 4u);  // position 3 searched and empty
  EXPECT_EQ(grid[1], (std::vector<ComponentData>{{1, 501.05, 50.0f, strong}, {1, 500.98, 20.0f, medium},
                                                 {1, 501.0, 10.0f, weak}}));
  ASSERT_EQ(predictor.calls.size(), 3u);
  EXPECT_EQ(predictor.calls[0], std::make_pair(kSeedMz, 1));
  // From the strongest candidate, averaged with the seed carried to position 1 (the interval's
  // centre, 501), then with both carried to position 2 (the centre 502.025).
  EXPECT_NEAR(predictor.calls[1].first, 0.5 * (501.0 + 501.05), 1e-9);
  EXPECT_EQ(predictor.calls[1].second, 2);
  EXPECT_NEAR(predictor.calls[2].first, (2.0 * 502.025 + 502.05) / 3.0, 1e-9);
  EXPECT_EQ(predictor.calls[2].second, 3);
  EXPECT_EQ(grid[2].size(), 1u);
  EXPECT_TRUE(grid[3].empty());
}

// In crowded ion-mobility data a cluster's pixel m/z at the seed position can lie just outside the
// predicted interval while its m/z centroid lies well inside, and so can the one scattered centroid
// of a weak LC-MS trace in the seed's spectrum: the walk must not end there.
TEST(ComponentGrid, AClusterWhoseMzAtTheSeedMissesTheIntervalIsPlacedByItsCentroid) {
  // The predicted interval of position 1 is [500.9, 501.1]; the default tolerance is 0.007 Da.
  struct Case {
    char const* what;
    bool mobility;
    bool byCentroid;  // false for the grid of a precursor-enforced seed
    double pixelMz;
    double centroid;
    std::optional<double> pixelInsideMz;  // another cluster at position 1 whose pixel lies inside
    std::optional<double> expectedMz;     // the m/z position 1 holds, none when it stays empty
  };
  std::vector<Case> const cases = {
      {"pixel just outside, centroid inside", true, true, 501.102, 501.03, std::nullopt, 501.03},
      {"pixel just below, centroid inside", true, true, 500.898, 500.97, std::nullopt, 500.97},
      {"an LC-MS trace, centroid inside", false, true, 501.102, 501.03, std::nullopt, 501.03},
      {"an LC-MS trace, centroid outside as well", false, true, 501.102, 501.101, std::nullopt, std::nullopt},
      {"a weak cluster's pixel several tolerances outside", true, true, 501.125, 501.03, std::nullopt, 501.03},
      {"an LC-MS trace's point several tolerances outside", false, true, 501.115, 501.03, std::nullopt, std::nullopt},
      {"pixel too far outside", true, true, 501.13, 501.03, std::nullopt, std::nullopt},
      {"centroid outside as well", true, true, 501.102, 501.101, std::nullopt, std::nullopt},
      {"a pixel inside decides alone", true, true, 501.102, 501.03, 501.06, 501.06},
      {"an enforced seed's grid goes by the pixels", true, false, 501.102, 501.03, std::nullopt, std::nullopt},
  };
  for (Case const& c : cases) {
    FixedInput input;
    input.addPeak(kSeedMz, 1000.0f);
    Point2D const apex{10.0f, c.mobility ? std::optional<float>(0.9f) : std::nullopt};
    input.add(std::make_unique<FixedCluster>(c.centroid, 100.0f, apex, Point2D2{c.pixelMz, 100.0f}));
    if (c.pixelInsideMz) input.addPeak(*c.pixelInsideMz, 50.0f);
    input.addPeak(502.03, 10.0f);  // position 2, reached only from a centroid-placed position 1 near 501.03
    RecordingPredictor const predictor(kSeedMz, 4);
    DeisotopingParameters params;
    ComponentGrid grid{{seedEntry()}};
    findComponentsSingleDirection(input, grid, predictor, kSeedPosition, 4, params, c.byCentroid);
    ASSERT_GE(grid.size(), 2u) << c.what;
    if (!c.expectedMz) {
      EXPECT_TRUE(grid[1].empty()) << c.what;
      continue;
    }
    ASSERT_EQ(grid[1].size(), 1u) << c.what;
    EXPECT_EQ(grid[1].front().mz, *c.expectedMz) << c.what;
    // The walk goes on from the m/z that placed the cluster averaged with the seed's carried to
    // position 1 (the interval's centre, 501); an enforced seed's grid from the pixel alone.
    double const reference = c.byCentroid ? 0.5 * (501.0 + *c.expectedMz) : *c.expectedMz;
    ASSERT_GE(predictor.calls.size(), 2u) << c.what;
    EXPECT_NEAR(predictor.calls[1].first, reference, 1e-9) << c.what;
    EXPECT_EQ(predictor.calls[1].second, 2) << c.what;
  }
}

// A cluster placed by its centroid whose strong pixel lies beyond that centroid, outside the
// interval, holds mostly another line at the seed position: the position is marked so, for the
// pattern to tell its excess as another ion's. A pixel on the other side of the centre, a pixel on
// the fringe of its cluster (whose m/z scatters), an LC-MS trace and a pixel inside are not marked.
TEST(ComponentGrid, AClusterPlacedByItsCentroidWithItsPixelBeyondItIsMarkedAsHoldingAnotherLine) {
  // The predicted interval of position 1 is [500.9, 501.1].
  struct Case {
    char const* what;
    bool mobility;
    double pixelMz;
    float apexIntensity;  // the cluster's; its pixel holds 100
    bool offLine;
  };
  std::vector<Case> const cases = {
      {"pixel beyond the centroid", true, 501.102, 100.0f, true},
      {"below the interval", true, 500.898, 100.0f, false},
      {"the pixel at a seventh of the apex", true, 501.102, 700.0f, true},
      {"the pixel on the fringe of the cluster", true, 501.102, 1000.0f, false},
      {"an LC-MS trace", false, 501.102, 100.0f, false},
      {"pixel inside", true, 501.06, 100.0f, false},
  };
  for (Case const& c : cases) {
    FixedInput input;
    input.addPeak(kSeedMz, 1000.0f);
    Point2D const apex{10.0f, c.mobility ? std::optional<float>(0.9f) : std::nullopt};
    input.add(std::make_unique<FixedCluster>(501.03, c.apexIntensity, apex, Point2D2{c.pixelMz, 100.0f}));
    RecordingPredictor const predictor(kSeedMz, 4);
    DeisotopingParameters params;
    ComponentGrid grid{{seedEntry()}};
    findComponentsSingleDirection(input, grid, predictor, kSeedPosition, 4, params, true);
    ASSERT_GE(grid.size(), 2u) << c.what;
    ASSERT_EQ(grid[1].size(), 1u) << c.what;
    EXPECT_EQ(grid[1].front().offLinePixel, c.offLine) << c.what;
    EXPECT_EQ(grid[1].front().intensity, 100.0f) << c.what;  // read at the pixel all the same
  }
}

// Two lines closer than the flight-time peak's width are one peak, whose centroid is their
// intensity-weighted mean: an isotope of the seed's ion beside a stronger ion's line lies in one
// cluster with it, whose centroid the stronger line holds outside the interval, while at the seed
// position the seed's line pulls the pixel's m/z towards the interval by its share there. Such a
// cluster is taken at the interval's centre with that share of its pixel, in ion-mobility data,
// where no pixel and no centroid lies inside and the pixel is not on the fringe of the cluster.
TEST(ComponentGrid, AClusterMergingTheSeedIonsLineWithAStrongerLineHoldsItsShareOfIt) {
  // The predicted interval of position 1 is 501 +- 0.007 (the default tolerance); the lookup
  // reaches 4 tolerances (0.028 Da) beyond it. The merged cluster's pixel holds 100.
  struct Case {
    char const* what;
    bool mobility;
    bool byCentroid;
    double pixelMz;
    double centroid;
    float apexIntensity;                  // the merged cluster's
    std::optional<double> otherCentroid;  // another cluster at position 1, its pixel outside
    std::optional<float> expectedIntensity;
  };
  std::vector<Case> const cases = {
      {"pixel pulled halfway from the centroid", true, true, 501.01, 501.02, 100.0f, std::nullopt, 50.0f},
      {"pulled further: a larger share", true, true, 501.012, 501.03, 100.0f, std::nullopt, 60.0f},
      {"below the interval", true, true, 500.99, 500.98, 100.0f, std::nullopt, 50.0f},
      {"the pixel at a seventh of the apex", true, true, 501.01, 501.02, 700.0f, std::nullopt, 50.0f},
      {"the pixel on the fringe of the cluster", true, true, 501.01, 501.02, 1000.0f, std::nullopt, std::nullopt},
      {"pixel beyond the centroid", true, true, 501.025, 501.02, 100.0f, std::nullopt, std::nullopt},
      {"pixel and centroid on either side", true, true, 501.01, 500.98, 100.0f, std::nullopt, std::nullopt},
      {"centroid just outside the interval", true, true, 501.0085, 501.009, 100.0f, std::nullopt, std::nullopt},
      {"centroid beyond the lookup's reach", true, true, 501.01, 501.04, 100.0f, std::nullopt, std::nullopt},
      {"another cluster's centroid inside decides", true, true, 501.01, 501.02, 100.0f, 501.002, std::nullopt},
      {"an LC-MS trace", false, true, 501.01, 501.02, 100.0f, std::nullopt, std::nullopt},
      {"an enforced seed's grid goes by the pixels", true, false, 501.01, 501.02, 100.0f, std::nullopt, std::nullopt},
  };
  for (Case const& c : cases) {
    FixedInput input;
    input.addPeak(kSeedMz, 1000.0f);
    Point2D const apex{10.0f, c.mobility ? std::optional<float>(0.9f) : std::nullopt};
    input.add(std::make_unique<FixedCluster>(c.centroid, c.apexIntensity, apex, Point2D2{c.pixelMz, 100.0f}));
    if (c.otherCentroid) {
      input.add(std::make_unique<FixedCluster>(*c.otherCentroid, 50.0f, apex, Point2D2{501.011, 50.0f}));
    }
    RecordingPredictor const predictor(kSeedMz, 4, 1.0, 0.007);
    DeisotopingParameters params;
    ComponentGrid grid{{seedEntry()}};
    findComponentsSingleDirection(input, grid, predictor, kSeedPosition, 4, params, c.byCentroid);
    ASSERT_GE(grid.size(), 2u) << c.what;
    bool const merged = std::any_of(grid[1].begin(), grid[1].end(), [](ComponentData const& d) { return d.id == 1; });
    if (!c.expectedIntensity) {
      EXPECT_FALSE(merged) << c.what;
      continue;
    }
    ASSERT_EQ(grid[1].size(), 1u) << c.what;
    ComponentData const& found = grid[1].front();
    EXPECT_EQ(found.id, 1u) << c.what;
    EXPECT_TRUE(found.mergedLine) << c.what;
    EXPECT_DOUBLE_EQ(found.mz, 501.0) << c.what;
    EXPECT_NEAR(found.intensity, *c.expectedIntensity, 1e-3) << c.what;
  }
}

// The clustering can cut one flight-time peak of two lines in two at the seed position: the
// stronger line's cluster keeps the raw peaks on its side, another cluster takes the seed line's
// far flank, and neither pixel lies inside the interval or is pulled towards it. Both pixels are
// the one peak; the seed ion's share of it is read from their intensity-weighted mean against the
// stronger piece's pixel, and the weaker piece stands for the seed's line.
TEST(ComponentGrid, APeakCutInTwoAroundTheSeedIonsLineHoldsItsShareOfBothPieces) {
  // Position 1 is predicted at 501 +- 0.007; the lookup reaches 0.028 Da beyond it.
  struct Piece {
    double pixelMz;
    float pixel;
    double centroid;
    float apexIntensity;
  };
  struct Case {
    char const* what;
    Piece first;   // cluster 1
    Piece second;  // cluster 2
    std::optional<std::uint64_t> expectedId;
    float expectedIntensity;
  };
  // 300 at 500.984 and 100 at 501.015 have their mean at 500.99175, a share of 0.484 of the 400
  // counts beside 500.984; a stronger piece's pixel at its centroid says nothing by itself.
  std::vector<Case> const cases = {
      {"stronger piece below", {500.984, 300.0f, 500.984, 300.0f}, {501.015, 100.0f, 501.02, 100.0f}, 2u, 193.75f},
      {"stronger piece above", {500.985, 100.0f, 500.98, 100.0f}, {501.016, 300.0f, 501.016, 300.0f}, 1u, 193.75f},
      {"the flank's pixel on the fringe of its cluster",
       {500.984, 300.0f, 500.984, 300.0f},
       {501.015, 100.0f, 501.02, 1000.0f},
       std::nullopt,
       0.0f},
      // No such peak: the flank is read by its own pull alone.
      {"the stronger centroid next to the interval",
       {500.9925, 300.0f, 500.9925, 300.0f},
       {501.015, 100.0f, 501.02, 100.0f},
       2u,
       25.0f},
      // The stronger piece's centroid, pulled towards the line over the whole cluster, is not
      // where its line lies at the seed position: its pixel is.
      {"the stronger centroid pulled beside the interval",
       {500.984, 300.0f, 500.99, 300.0f},
       {501.015, 100.0f, 501.02, 100.0f},
       2u,
       193.75f},
      // Two pieces of about one height far apart have their mean beyond the line: no share of
      // one peak; the flank is read by its own pull.
      {"the mean past the line",
       {500.989, 100.5f, 500.989, 100.5f},
       {501.028, 100.0f, 501.03, 100.0f},
       2u,
       6.6667f},
  };
  for (Case const& c : cases) {
    FixedInput input;
    input.addPeak(kSeedMz, 1000.0f);
    Point2D const apex{10.0f, 0.9f};
    for (Piece const& piece : {c.first, c.second}) {
      input.add(std::make_unique<FixedCluster>(piece.centroid, piece.apexIntensity, apex,
                                               Point2D2{piece.pixelMz, piece.pixel}));
    }
    RecordingPredictor const predictor(kSeedMz, 4, 1.0, 0.007);
    DeisotopingParameters params;
    ComponentGrid grid{{seedEntry()}};
    findComponentsSingleDirection(input, grid, predictor, kSeedPosition, 4, params, true);
    if (!c.expectedId) {
      EXPECT_TRUE(grid.size() < 2 || grid[1].empty()) << c.what;
      continue;
    }
    ASSERT_GE(grid.size(), 2u) << c.what;
    ASSERT_EQ(grid[1].size(), 1u) << c.what;
    ComponentData const& found = grid[1].front();
    EXPECT_EQ(found.id, *c.expectedId) << c.what;
    EXPECT_TRUE(found.mergedLine) << c.what;
    EXPECT_DOUBLE_EQ(found.mz, 501.0) << c.what;
    EXPECT_NEAR(found.intensity, c.expectedIntensity, 1e-2) << c.what;
  }
}

// A weak ion-mobility cluster's pixel at the seed position holds few raw peaks, whose mean m/z can
// lie well off the cluster's centroid although inside the interval, a weak LC-MS trace's m/z there
// is one scattered centroid, and a weak centroid scatters too: the next isotope is predicted from
// the mean of the positions found so far (the centroid where it lies inside), else the walk ends
// where one position's offset and the next one's add up.
TEST(ComponentGrid, TheNextIsotopeIsPredictedFromTheMeanOfThePositionsFoundOnTheWay) {
  // Position 1 is searched in [500.9, 501.1] (centre 501); position 2 holds a cluster at 501.92,
  // inside the interval measured from 501.005 ([501.905, 502.105]) but not from 501.03 or 501.06.
  struct Case {
    char const* what;
    bool mobility;
    bool byCentroid;
    double centroid;
    double expectedReference;
    bool reachesPosition2;
  };
  std::vector<Case> const cases = {
      {"centroid inside: averaged with the seed's", true, true, 501.01, 0.5 * (501.0 + 501.01), true},
      {"centroid outside the interval: the pixel, averaged", true, true, 501.2, 0.5 * (501.0 + 501.06), false},
      {"an LC-MS trace: its centroid, averaged", false, true, 501.01, 0.5 * (501.0 + 501.01), true},
      {"an enforced seed's grid: the pixel alone", true, false, 501.01, 501.06, false},
  };
  for (Case const& c : cases) {
    FixedInput input;
    input.addPeak(kSeedMz, 1000.0f);
    Point2D const apex{10.0f, c.mobility ? std::optional<float>(0.9f) : std::nullopt};
    input.add(std::make_unique<FixedCluster>(c.centroid, 100.0f, apex, Point2D2{501.06, 100.0f}));
    input.addPeak(501.92, 10.0f);
    RecordingPredictor const predictor(kSeedMz, 4);
    DeisotopingParameters params;
    ComponentGrid grid{{seedEntry()}};
    findComponentsSingleDirection(input, grid, predictor, kSeedPosition, 4, params, c.byCentroid);
    ASSERT_GE(grid.size(), 3u) << c.what;
    ASSERT_EQ(grid[1].size(), 1u) << c.what;
    EXPECT_EQ(grid[1].front().mz, 501.06) << c.what << ": the position keeps the pixel's m/z";
    ASSERT_GE(predictor.calls.size(), 2u) << c.what;
    EXPECT_NEAR(predictor.calls[1].first, c.expectedReference, 1e-9) << c.what;
    EXPECT_EQ(!grid[2].empty(), c.reachesPosition2) << c.what;
  }
}

TEST(ComponentGrid, EachPositionFoundWeighsAsMuchAsEveryOtherInTheReference) {
  // Ion-mobility clusters at 501.03 and 502.03 (centroids, inside their intervals): the reference
  // after position 1 is (501 + 501.03) / 2 = 501.015; position 2 is searched around 502.015 and
  // the reference after it is (2 x 502.015 + 502.03) / 3 = 502.02.
  FixedInput input;
  input.addPeak(kSeedMz, 1000.0f);
  Point2D const apex{10.0f, std::optional<float>(0.9f)};
  input.add(std::make_unique<FixedCluster>(501.03, 100.0f, apex, Point2D2{501.03, 100.0f}));
  input.add(std::make_unique<FixedCluster>(502.03, 50.0f, apex, Point2D2{502.03, 50.0f}));
  RecordingPredictor const predictor(kSeedMz, 4);
  DeisotopingParameters params;
  ComponentGrid grid{{seedEntry()}};
  findComponentsSingleDirection(input, grid, predictor, kSeedPosition, 4, params, true);
  ASSERT_EQ(predictor.calls.size(), 3u);
  EXPECT_NEAR(predictor.calls[1].first, 501.015, 1e-9);
  EXPECT_NEAR(predictor.calls[2].first, 502.02, 1e-9);
  EXPECT_EQ(filled(grid), "0x1 1x1 2x1 ");
}

TEST(ComponentGrid, AfterABridgedGapTheReferenceStaysAtTheLastIsotopeFound) {
  FixedInput input;
    addOffsets(input, {-1, -3});
  RecordingPredictor const predictor(kSeedMz, 5);
  DeisotopingParameters params;
  params.substanceClass = SubstanceClass::SmallMolecules;
  params.smallMoleculesAllowedGaps = 1;
  ComponentGrid grid;
  findComponentsSingleDirection(input, grid, predictor, kSeedPosition, -5, params);
  ASSERT_EQ(predictor.calls.size(), 4u);
  EXPECT_EQ(predictor.calls[1], std::make_pair(499.0, -2));
  EXPECT_EQ(predictor.calls[2], std::make_pair(499.0, -3));  // the gap does not move the reference
  EXPECT_EQ(filled(grid), "-1x1 -3x1 ");
}

TEST(ComponentGrid, FindsTheIsotopesOfAnLcmsInputWithTheAveraginePredictor) {
  // A doubly charged feature at m/z 500 with its first two isotopes, and an unrelated cluster
  // between them.
  using test::lcmsTrace;
  std::vector<std::vector<test::LcmsPeak>> traces = {
      lcmsTrace({10, 80, 100, 80, 10}, 500.0), lcmsTrace({8, 60, 70, 60, 8}, 500.5014),
      lcmsTrace({4, 25, 30, 25, 4}, 501.0029), lcmsTrace({4, 25, 300, 25, 4}, 500.75)};
  auto const table = test::lcmsTable(traces);
  ClusterProcessingParams processing;
  processing.timsRasterClusters = false;
  processing.stringSplit.minClusterSize = 1000;  // no splitting
  InputData<Cluster3D> input(&table, nullptr, processing, nullptr);
  input.buildBoxTree(nullptr);

  PatternParameters patternParams;
  patternParams.chargeRange = boost::icl::discrete_interval<int>(0, 0);
  AveraginePatternSource2 source(patternParams);
  auto const predictor = source.getPredictor(500.0, 2, 0.01);
  ASSERT_GE(predictor->numIsotopes(), 4);
  DeisotopingParameters params;
  params.maxIsotopes = 3;
  ComponentGrid const grid =
      findComponents(input, {0, 500.0, 100.0f, 0}, *predictor, Point2D{2.0f, std::nullopt}, params);
  auto const h = static_cast<std::size_t>(predictor->numIsotopes());
  ASSERT_EQ(grid.size(), 2 * h - 1);
  EXPECT_TRUE(grid[h - 2].empty());
  ASSERT_EQ(grid[h].size(), 1u);
  EXPECT_EQ(grid[h].front().id, 1u);
  EXPECT_DOUBLE_EQ(grid[h].front().mz, 500.5014);
  ASSERT_EQ(grid[h + 1].size(), 1u);
  EXPECT_EQ(grid[h + 1].front().id, 2u);
  EXPECT_FLOAT_EQ(grid[h + 1].front().intensity, 30.0f);
}

TEST(ComponentGrid, HelpersFlattenMarkAndPrintTheGrid) {
  ComponentGrid grid{{{-1, 499.0, 30.0f, 4}},
                     {{0, 500.0, 100.0f, 7}, {0, 500.01, 2.5f, 9}},
                     {{1, 501.0, 50.0f, 8}, {1, 501.02, 5.0f, 7}}};
  auto const flat = flattenComponents(grid);
  ASSERT_EQ(flat.size(), 5u);
  EXPECT_EQ(flat[2].id, 9u);
  auto const isotopes = componentsToIsotopes(grid);
  ASSERT_EQ(isotopes.size(), 5u);
  std::vector<bool> seeds;
  for (auto const& i : isotopes) seeds.push_back(i.isSeed);
  // Marked by position, not by cluster: cluster 7 at position 1 is no seed.
  EXPECT_EQ(seeds, (std::vector<bool>{false, true, true, false, false}));
  EXPECT_EQ(isotopes[4], SimpleIsotope(7, false, 5.0f));

  grid.emplace_back();
  grid.emplace_back();
  std::ostringstream os;
  printGrid(os, grid);
  EXPECT_EQ(os.str(),
            ">>>>>>>>> intensities grid:\n"
            "0: 30\n"
            "1: 100,  2.5\n"
            "2: 50,  5 <- seed\n"
            "3: \n"
            "4: \n");

  fillComponents(grid, 3);
  EXPECT_EQ(grid.size(), 5u);  // never shrinks
  fillComponents(grid, 7);
  EXPECT_EQ(grid.size(), 7u);
  EXPECT_TRUE(grid[6].empty());
}

TEST(ComponentGrid, CorrelatesFailsUntilTheFlagIsSet) {
  ComponentData c{1, 501.0, 5.0f, 3};
  EXPECT_EQ(test::messageOf<std::logic_error>([&] { (void)c.correlates(); }),
            "ComponentData::correlates: attribute not set");
  c.correlatesFlag = false;
  EXPECT_FALSE(c.correlates());
}

/// A cluster with correlation bins of `columns` mobility columns and `area` in any window (the
/// window asked for recorded): the seed of an ion wide in mobility and its isotopes, whose single
/// pixel at the seed position scatters.
class AreaCluster : public FixedCluster {
public:
  AreaCluster(double mz, float pixel, double area, int columns, Point2D apex)
      : FixedCluster(mz, pixel, apex, Point2D2{mz, pixel}), area(area), columns(columns) {}
  int correlationBinColumns() const override { return columns; }
  std::optional<ClosedInterval<float>> getMobilogramInterval(float, float) const override {
    return ClosedInterval<float>(0.85f, 0.95f);
  }
  double getAreaIntensity(ClosedInterval<float> const& rt, std::optional<ClosedInterval<float>> const& mobility,
                          bool) const override {
    askedRt = rt;
    askedMobility = mobility;
    return area;
  }
  double area;
  int columns;
  mutable std::optional<ClosedInterval<float>> askedRt;
  mutable std::optional<ClosedInterval<float>> askedMobility;
};

TEST(ComponentGrid, TheIsotopesOfASeedWideInMobilityAreReadOverItsArea) {
  // The seed at 500 (pixel 1000, area 2000), candidates at 501 (pixels 100 and 40) and 502
  // (pixel 20). Over the seed's area the weaker pixel at 501 is the stronger isotope; the
  // readings take the pixels' scale by the seed's pixel over its area (1 / 2).
  struct Case {
    char const* what;
    int seedColumns;
    bool mobility;      // of the seed position
    double weakArea;    // of the cluster whose pixel is 40
    float strong, weak, next;  // the intensities expected
  };
  std::vector<Case> const cases = {
      {"a wide seed: read over its area, ordered by the reading", 3, true, 140.0, 60.0f, 70.0f, 30.0f},
      {"a cluster without intensity in the area keeps its pixel", 3, true, 0.0, 60.0f, 40.0f, 30.0f},
      {"a seed of two-column bins: the pixels", 2, true, 140.0, 100.0f, 40.0f, 20.0f},
      {"a position without mobility: the pixels", 3, false, 140.0, 100.0f, 40.0f, 20.0f},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.what);
    Point2D const position{10.0f, c.mobility ? std::optional<float>(0.9f) : std::nullopt};
    Point2D const apex{10.0f, std::optional<float>(0.9f)};
    FixedInput input;
    input.add(std::make_unique<AreaCluster>(kSeedMz, 1000.0f, 2000.0, c.seedColumns, apex));
    auto strong = std::make_unique<AreaCluster>(501.0, 100.0f, 120.0, 1, apex);
    AreaCluster const& strongRef = *strong;
    std::uint64_t const strongId = input.add(std::move(strong));
    std::uint64_t const weakId = input.add(std::make_unique<AreaCluster>(501.01, 40.0f, c.weakArea, 1, apex));
    input.add(std::make_unique<AreaCluster>(502.0, 20.0f, 60.0, 1, apex));
    RecordingPredictor const predictor(kSeedMz, 3);
    DeisotopingParameters params;
    ComponentGrid const grid = findComponents(input, seedEntry(), predictor, position, params);

    ASSERT_EQ(grid.size(), 5u);
    EXPECT_EQ(grid[2], (std::vector<ComponentData>{seedEntry()}));  // the seed keeps its pixel
    ASSERT_EQ(grid[3].size(), 2u);
    bool const byReading = c.weak > c.strong;
    EXPECT_EQ(grid[3][0].id, byReading ? weakId : strongId);
    EXPECT_EQ(grid[3][0].intensity, byReading ? c.weak : c.strong);
    EXPECT_EQ(grid[3][1].intensity, byReading ? c.strong : c.weak);
    EXPECT_EQ(grid[3][0].heldIntensity, grid[3][0].intensity);
    ASSERT_EQ(grid[4].size(), 1u);
    EXPECT_EQ(grid[4].front().intensity, c.next);
    // Every isotope is read over the seed's elution and its mobility above half height.
    if (c.strong != 100.0f) {
      ASSERT_TRUE(strongRef.askedRt && strongRef.askedMobility);
      EXPECT_EQ(strongRef.askedRt->lower, 9.0f);
      EXPECT_EQ(strongRef.askedRt->upper, 11.0f);
      EXPECT_EQ(strongRef.askedMobility->lower, 0.85f);
      EXPECT_EQ(strongRef.askedMobility->upper, 0.95f);
    } else {
      EXPECT_FALSE(strongRef.askedRt);
    }
  }
}

}  // namespace
}  // namespace qarn::algorithm::cluster_deisotoping::deisotoping2015
