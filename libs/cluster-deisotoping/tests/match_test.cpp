// A pattern placed on a seed's grid, judged: essential, error and must-correlate positions,
// scale and error, membership walks, the acceptance tests with their reasons, the quality, and
// the answers it gives about the input.
#include <cluster-deisotoping/deisotoping2015/match.hpp>
#include <cluster-deisotoping/parameters/deisotoping_parameters.hpp>

#include "deisotoping2015_test_support.hpp"
#include "input_test_support.hpp"
#include "parameter_test_support.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>

namespace qarn::algorithm::cluster_deisotoping::deisotoping2015 {
namespace {

using test::messageOf;

/// The components of a placement: one per data value (none for NaN), at isotope positions
/// counted from the seed, m/z 1000 + i, cluster index i, correlating unless listed otherwise.
std::vector<std::optional<ComponentData>> componentsOf(std::vector<float> const& data, std::int32_t seedPos,
                                                       std::vector<bool> const& correlates = {}) {
  std::vector<std::optional<ComponentData>> components;
  for (std::size_t i = 0; i < data.size(); ++i) {
    if (std::isnan(data[i])) {
      components.emplace_back();
      continue;
    }
    ComponentData c(static_cast<std::int32_t>(i) - seedPos, 1000.0 + static_cast<double>(i), data[i], i);
    c.correlatesFlag = i < correlates.size() ? correlates[i] : true;
    components.emplace_back(c);
  }
  return components;
}

std::vector<double> mzsOf(std::size_t n) {
  std::vector<double> mzs;
  for (std::size_t i = 0; i < n; ++i) mzs.push_back(1000.0 + static_cast<double>(i));
  return mzs;
}

float const kNone = std::numeric_limits<float>::quiet_NaN();

/// A match of the pattern at grid start 0 with the seed at `seedPos`, reference intensity R.
Match matchOf(std::vector<float> const& pattern, std::vector<float> const& data, DeisotopingParameters const& params,
              std::int32_t seedPos = 0, float reference = 100.0f, std::vector<bool> const& correlates = {},
              bool additionalElements = false) {
  return Match(0, seedPos, pattern, mzsOf(pattern.size()), componentsOf(data, seedPos, correlates), reference,
               additionalElements, std::make_shared<DeisotopingParameters const>(params));
}

std::string bits(std::vector<bool> const& v) {
  std::string s;
  for (bool b : v) s += b ? '1' : '0';
  return s;
}

/// The data of a pattern scaled by 100, without component at the positions marked '-'.
std::vector<float> scaled(std::vector<float> const& pattern, std::string const& present = "") {
  std::vector<float> data;
  for (std::size_t i = 0; i < pattern.size(); ++i) {
    data.push_back(i < present.size() && present[i] == '-' ? kNone : 100.0f * pattern[i]);
  }
  return data;
}

TEST(Match, ConstructionRefusesInconsistentPlacements) {
  auto const params = std::make_shared<DeisotopingParameters const>();
  auto const make = [&](std::vector<float> pattern, std::size_t mzs, std::size_t comps, std::int32_t start,
                        std::int32_t seed) {
    std::vector<std::optional<ComponentData>> components(comps);
    return [=] { Match m(start, seed, pattern, mzsOf(mzs), components, 100.0f, false, params); };
  };
  EXPECT_EQ(messageOf<std::logic_error>(make({}, 0, 0, 0, 0)), "in Match::ctor: empty pattern");
  EXPECT_EQ(messageOf<std::logic_error>(make({1, 2, 3}, 2, 3, 0, 0)),
            "in Match::ctor: vector sizes don't match: pattern: 3, mzs: 2, comps: 3");
  EXPECT_EQ(messageOf<std::logic_error>(make({1, 2, 3}, 3, 4, 0, 0)),
            "in Match::ctor: vector sizes don't match: pattern: 3, mzs: 3, comps: 4");
  EXPECT_EQ(messageOf<std::logic_error>(make({1, 2, 3}, 3, 3, 2, 1)), "in Match::ctor: bad seed pos.");
  EXPECT_EQ(messageOf<std::logic_error>(make({1, 2, 3}, 3, 3, 2, 5)), "in Match::ctor: bad seed pos.");
  EXPECT_EQ(messageOf<std::logic_error>(make({1, 2, 3}, 3, 3, 2, 4)), "<no exception>");
}

TEST(Match, EssentialPositionsByPatternCoverage) {
  struct Case {
    std::vector<float> pattern;
    std::int32_t minNumClusters;
    double coverage;
    std::string essential;
    std::int32_t maxPatternPos;
  };
  std::vector<Case> const cases = {
      // The two largest peaks reach the coverage, yet minNumClusters asks for three.
      {{0.1f, 1.0f, 1.0f, 0.01f}, 3, 0.9, "1110", 1},
      {{0.1f, 1.0f, 1.0f, 0.01f}, 2, 0.9, "0110", 1},
      {{0.1f, 1.0f, 1.0f, 0.01f}, 1, 0.4, "0100", 1},
      {{0.1f, 1.0f, 1.0f, 0.01f}, 1, 1.0, "1111", 1},
      {{1.0f}, 3, 0.95, "1", 0},               // the walk ends with the pattern
      {{0.5f, 0.5f, 0.2f}, 1, 0.3, "100", 0},  // ties by ascending position
  };
  for (Case const& c : cases) {
    DeisotopingParameters params;
    params.minNumClusters = c.minNumClusters;
    params.isotopePatternCoverage = c.coverage;
    Match const m = matchOf(c.pattern, scaled(c.pattern), params);
    EXPECT_EQ(bits(m.essential), c.essential) << c.minNumClusters << "/" << c.coverage;
    EXPECT_EQ(m.maxPatternPos, c.maxPatternPos);
  }
}

TEST(Match, EssentialPositionsByDetectionThreshold) {
  // Expected intensities p x F (F = 100 at the largest peak): 20, 100, 60, 30, 10.
  std::vector<float> const pattern{0.2f, 1.0f, 0.6f, 0.3f, 0.1f};
  struct Case {
    float detectionThreshold;
    float reference;
    std::int32_t maxNumEssential;
    std::int32_t minNumClusters;
    std::string essential;
  };
  std::vector<Case> const cases = {
      {0.0f, 100.0f, 5, 3, "01110"},  // R x 2 = 200 lies above every expectation: minNumClusters only
      {0.0f, 9.0f, 5, 3, "11110"},    // R x 2 = 18
      {0.0f, 4.0f, 5, 3, "11111"},    // R x 2 = 8
      {15.0f, 100.0f, 5, 3, "11110"},  // the threshold given overrides R
      {5.0f, 100.0f, 4, 3, "11110"},   // at most maxNumEssential
      {5.0f, 100.0f, 2, 3, "01110"},   // but never fewer than minNumClusters
      {5.0f, 100.0f, 5, 0, "11111"},
  };
  for (Case const& c : cases) {
    DeisotopingParameters params;
    params.useIsotopePatternCoverage = false;
    params.detectionThreshold = c.detectionThreshold;
    params.maxNumEssential = c.maxNumEssential;
    params.minNumClusters = c.minNumClusters;
    Match const m = matchOf(pattern, scaled(pattern), params, 0, c.reference);
    EXPECT_EQ(bits(m.essential), c.essential) << c.detectionThreshold << "/" << c.reference << "/" << c.maxNumEssential;
  }
  // Without data at the largest peak nothing is expected anywhere: minNumClusters positions.
  DeisotopingParameters params;
  params.useIsotopePatternCoverage = false;
  params.detectionThreshold = 1.0f;
  EXPECT_EQ(bits(matchOf(pattern, scaled(pattern, "1-111"), params).essential), "01110");
}

TEST(Match, ErrorPositionsAddMissingIsotopesAndTheLargestPeaks) {
  std::vector<float> const pattern{0.3f, 1.0f, 0.6f, 0.3f};
  DeisotopingParameters params;
  params.useIsotopePatternCoverage = false;  // exactly the three largest peaks (1, 2, 0) are essential
  Match plainWithoutLast = matchOf(pattern, scaled(pattern, "111-"), params);
  EXPECT_EQ(bits(plainWithoutLast.errorIsotopes), "1110");
  plainWithoutLast.calcErrorAndScale();
  EXPECT_NEAR(plainWithoutLast.error, 0.0, 1e-6);

  params.includeAllZeros = true;
  Match withZeros = matchOf(pattern, scaled(pattern, "111-"), params);
  EXPECT_EQ(bits(withZeros.errorIsotopes), "1111");
  withZeros.calcErrorAndScale();
  // The missing isotope enters with intensity 0 and raises the angle.
  double const sdp = 100.0 * (0.09 + 1.0 + 0.36);
  double const expected = std::acos(sdp / std::sqrt((1.45 + 0.09) * 10000.0 * 1.45));
  EXPECT_NEAR(withZeros.error, expected, 1e-6);
  EXPECT_NEAR(withZeros.scaleIntensities, 0.01, 1e-9);

  DeisotopingParameters few;
  few.useIsotopePatternCoverage = false;
  few.minNumClusters = 1;
  few.minNumErrorIsotopes = 3;
  Match const top = matchOf(pattern, scaled(pattern), few);
  EXPECT_EQ(bits(top.essential), "0100");
  EXPECT_EQ(bits(top.errorIsotopes), "1110");
  few.minNumErrorIsotopes = 9;
  EXPECT_EQ(bits(matchOf(pattern, scaled(pattern), few).errorIsotopes), "1111");
}

TEST(Match, ScaleAndErrorFromTheErrorPositions) {
  DeisotopingParameters params;
  params.minNumClusters = 2;
  Match same = matchOf({0.6f, 0.8f}, {3.0f, 4.0f}, params);
  same.calcErrorAndScale();
  EXPECT_NEAR(same.scaleIntensities, 0.2, 1e-7);
  EXPECT_NEAR(same.error, 0.0, 1e-6);
  Match swapped = matchOf({0.6f, 0.8f}, {4.0f, 3.0f}, params);
  swapped.calcErrorAndScale();
  EXPECT_NEAR(swapped.scaleIntensities, 4.8 / 25.0, 1e-6);
  EXPECT_NEAR(swapped.error, std::acos(0.96), 1e-6);

  // Data near zero: a NaN scale, an infinite error, and good fails at its last criterion only.
  Match tiny = matchOf({0.6f, 0.8f}, {1e-4f, 1e-4f}, params);
  EXPECT_FALSE(tiny.good());
  EXPECT_TRUE(std::isnan(tiny.scaleIntensities));
  EXPECT_TRUE(std::isinf(tiny.error));
  EXPECT_EQ(tiny.notGoodReasons(), "{err > maxIsotopePatternError}");
  // Every position misses the NaN scale: only the essential ones are members.
  tiny.calcMembership();
  EXPECT_TRUE(std::isnan(tiny.scaleIntensities));
  EXPECT_EQ(bits(tiny.members), "11");
  DeisotopingParameters one = params;
  one.minNumClusters = 1;
  one.isotopePatternCoverage = 0.5;
  Match tail = matchOf({0.6f, 0.8f}, {1e-4f, 1e-4f}, one);
  tail.calcMembership();
  EXPECT_EQ(bits(tail.members), "01");
}

TEST(Match, MustCorrelatePositionsFollowTheCriterion) {
  // F = 100: expected (50, 100, 20), real (20, 100, 50); threshold G = R x 5 = 50.
  std::vector<float> const pattern{0.5f, 1.0f, 0.2f};
  std::vector<float> const data{20.0f, 100.0f, 50.0f};
  struct Case {
    CorrelationCriterion criterion;
    std::int32_t maxNumCor;
    std::string mustCorrelate;
    bool ok;  // with position 0 not correlating
  };
  std::vector<Case> const cases = {
      {CorrelationCriterion::CorEssentialFraction, 3, "000", true},
      {CorrelationCriterion::CorThreshExpected, 3, "110", false},
      {CorrelationCriterion::CorThreshReal, 3, "011", true},
      {CorrelationCriterion::CorThreshRealAndExpected, 3, "010", true},
      {CorrelationCriterion::CorThreshExpected, 1, "010", true},
      {CorrelationCriterion::CorThreshExpected, 0, "000", true},
  };
  for (Case const& c : cases) {
    DeisotopingParameters params;
    params.correlationCriterion = c.criterion;
    params.maxNumCor = c.maxNumCor;
    params.minCorrelatedFraction = 0.6;  // two of the three essential positions correlate
    Match m = matchOf(pattern, data, params, 0, 10.0f, {false, true, true});
    EXPECT_EQ(bits(m.mustCorrelate), c.mustCorrelate) << static_cast<int>(c.criterion) << "/" << c.maxNumCor;
    EXPECT_EQ(m.correlationsOk(), c.ok) << static_cast<int>(c.criterion) << "/" << c.maxNumCor;
  }
  // A must-correlate position without component fails the test.
  DeisotopingParameters params;
  params.correlationCriterion = CorrelationCriterion::CorThreshExpected;
  Match missing = matchOf(pattern, {kNone, 100.0f, 50.0f}, params, 1, 10.0f);
  EXPECT_EQ(bits(missing.mustCorrelate), "110");
  EXPECT_FALSE(missing.correlationsOk());
}

TEST(Match, UndecidedCorrelationsLeaveTheCorrelatedFraction) {
  // Four essential positions, 0.75 of them to correlate; position 3 does not correlate.
  std::vector<float> const pattern{0.6f, 1.0f, 0.8f, 0.5f};
  DeisotopingParameters params;
  params.minCorrelatedFraction = 0.75;
  params.isotopePatternCoverage = 0.99;
  struct Case {
    std::vector<bool> correlates;
    std::vector<bool> undecided;
    bool ok;
  };
  std::vector<Case> const cases = {
      {{true, true, true, false}, {}, true},                               // 3 of 4
      {{true, true, false, false}, {}, false},                             // 2 of 4
      {{true, true, false, false}, {false, false, false, true}, false},    // 2 of 3
      {{true, true, true, false}, {false, false, false, true}, true},      // 3 of 3
      {{true, false, true, false}, {false, true, false, true}, true},      // 2 of 2
      {{true, false, false, false}, {false, true, false, true}, false},    // 1 of 2
      {{true, true, true, true}, {false, false, false, true}, true},       // correlating wins
  };
  for (std::size_t k = 0; k < cases.size(); ++k) {
    Match m = matchOf(pattern, scaled(pattern), params, 1, 100.0f, cases[k].correlates);
    for (std::size_t i = 0; i < cases[k].undecided.size(); ++i) {
      m.components[i]->correlationUndecided = cases[k].undecided[i];
    }
    EXPECT_EQ(bits(m.essential), "1111") << k;
    EXPECT_EQ(m.correlationsOk(), cases[k].ok) << k;
  }
}

TEST(Match, TailWalksBridgeOneGapOnlyForSmallMolecules) {
  // Only the middle peak is essential; the data fit the pattern at scale 0.01 where present ('1'),
  // are missing ('0'), misfit ('x': residual 0.45) or nearly fit ('y': residual 0.01).
  std::vector<float> const pattern{0.05f, 0.05f, 0.05f, 0.05f, 1.0f, 0.05f, 0.05f, 0.05f, 0.05f};
  struct Case {
    std::string present;
    SubstanceClass::name substanceClass;
    std::int32_t allowedGaps;
    float isotopeThreshold;
    std::string members;
  };
  auto const peptides = SubstanceClass::Peptides;
  auto const small = SubstanceClass::SmallMolecules;
  std::vector<Case> const cases = {
      {"111111111", peptides, 1, -1.0f, "111111111"},
      {"110111111", peptides, 1, -1.0f, "000111111"},
      {"110111111", small, 1, -1.0f, "110111111"},
      {"100111111", small, 1, -1.0f, "000111111"},  // two gaps in a row end the tail
      {"010111111", small, 1, -1.0f, "010111111"},  // the second gap ends it
      {"111110101", small, 1, -1.0f, "111110100"},
      {"111110101", small, 2, -1.0f, "111110101"},
      {"11111x111", peptides, 1, -1.0f, "111110000"},  // a misfit is a gap
      {"11111y111", peptides, 1, 0.5f, "111111111"},   // residual 0.01 < 0.5 x 0.05
      {"11111y111", peptides, 1, 0.1f, "111110000"},   // residual 0.01 >= 0.1 x 0.05
  };
  for (Case const& c : cases) {
    std::vector<float> data;
    for (std::size_t i = 0; i < pattern.size(); ++i) {
      char const k = c.present[i];
      data.push_back(k == '0' ? kNone : k == 'x' ? 50.0f : k == 'y' ? 6.0f : 100.0f * pattern[i]);
    }
    DeisotopingParameters params;
    params.minNumClusters = 1;
    params.isotopePatternCoverage = 0.5;
    params.substanceClass = c.substanceClass;
    params.smallMoleculesAllowedGaps = c.allowedGaps;
    params.isotopeThreshold = c.isotopeThreshold;
    Match m = matchOf(pattern, data, params, 4);
    ASSERT_EQ(bits(m.essential), "000010000");
    m.calcMembership();
    EXPECT_EQ(bits(m.members), c.members) << c.present << " " << c.substanceClass << "/" << c.allowedGaps;
  }
}

TEST(Match, CentralPositionsAreMembersWhenEssentialWithDataOrWhenTheyFit) {
  // All four positions essential; position 2 has no component, position 3 a misfit.
  std::vector<float> const pattern{0.5f, 1.0f, 0.8f, 0.2f};
  DeisotopingParameters params;
  Match m = matchOf(pattern, {50.0f, 100.0f, kNone, 500.0f}, params);
  ASSERT_EQ(bits(m.essential), "1111");
  m.calcMembership();
  EXPECT_EQ(bits(m.members), "1101");
  m.calcNumbers();
  EXPECT_EQ(m.numEssential, 4);
  EXPECT_EQ(m.numEssentialExisting, 3);
  EXPECT_EQ(m.getEssentialRange(), std::make_pair(0, 4));

  // Direct walks: a non-essential position is a member only when it fits.
  DeisotopingParameters one;
  one.minNumClusters = 1;
  one.isotopePatternCoverage = 0.3;
  Match n = matchOf(pattern, {50.0f, 100.0f, 80.0f, 500.0f}, one, 1);
  EXPECT_EQ(bits(n.essential), "0100");
  EXPECT_EQ(n.getEssentialRange(), std::make_pair(1, 2));
  n.markCentralMembers(0, 4);
  EXPECT_EQ(bits(n.members), "1110");
  Match zero = matchOf(pattern, {0.0f, 100.0f, 80.0f, 20.0f}, one, 1);
  zero.markCentralMembers(0, 4);
  EXPECT_EQ(bits(zero.members), "0111");  // a zero intensity is never a member

  // The largest pattern position is a member even without component, which the member
  // components then refuse.
  Match missingMax = matchOf(pattern, {50.0f, kNone, 80.0f, 20.0f}, one, 0);
  missingMax.calcMembership();
  EXPECT_TRUE(missingMax.members[1]);
  EXPECT_EQ(messageOf<std::logic_error>([&] { missingMax.calcMemberComponents(); }),
            "in Match::calcMemberComponents: component object missing");
  EXPECT_EQ(messageOf<std::logic_error>([&] { (void)missingMax.getId(1); }),
            "in Match::getId: no component at this index");

  Match full = matchOf(pattern, scaled(pattern), params);
  full.calcMemberComponents();
  ASSERT_EQ(full.memberComponents.size(), 4u);
  EXPECT_EQ(full.memberComponents[2].id, 2u);
  EXPECT_DOUBLE_EQ(full.getPatternCoverage(), 1.0);
  Match partial = matchOf(pattern, {kNone, 100.0f, 80.0f, 20.0f}, params);
  EXPECT_NEAR(partial.getPatternCoverage(), 2.0 / 2.5, 1e-6);
  EXPECT_FALSE(partial.monoisotopicExists());
}

TEST(Match, GoodAndEnforcedGoodWithTheirReasons) {
  std::vector<float> const pattern{0.5f, 1.0f, 0.8f, 0.2f};  // all four essential by default
  DeisotopingParameters params;
  params.minNumClusters_enforce = 2;

  Match accepted = matchOf(pattern, scaled(pattern), params);
  EXPECT_TRUE(accepted.good());
  EXPECT_TRUE(accepted.enforcedGood());
  EXPECT_EQ(accepted.notGoodReasons(), "{}");
  EXPECT_EQ(accepted.notAcceptedReason(true), "{}");

  Match noMax = matchOf(pattern, scaled(pattern, "1-11"), params);
  EXPECT_FALSE(noMax.good());
  EXPECT_FALSE(noMax.enforcedGood());
  EXPECT_EQ(noMax.notGoodReasons().rfind("{no correspondence to max pattern peak, ", 0), 0u);
  EXPECT_EQ(noMax.notEnforcedGoodReasons(), "{no correspondence to max pattern peak, }");

  // Criteria 2, 3 and 6 fail; the correlations pass.
  DeisotopingParameters loose = params;
  loose.minCorrelatedFraction = 0.5;
  Match poor = matchOf(pattern, {100.0f, 10.0f, kNone, kNone}, loose);
  EXPECT_FALSE(poor.good());
  EXPECT_EQ(poor.notGoodReasons(),
            "{#essential < minNumClusters, #essential < minExistFraction, err > maxIsotopePatternError}");
  // An enforced seed needs only its own count and the largest peak.
  EXPECT_TRUE(poor.enforcedGood());
  EXPECT_EQ(poor.notAcceptedReason(false), poor.notGoodReasons());
  loose.minNumClusters_enforce = 3;
  Match poorer = matchOf(pattern, {100.0f, 10.0f, kNone, kNone}, loose);
  EXPECT_FALSE(poorer.enforcedGood());
  EXPECT_EQ(poorer.notAcceptedReason(true), "{#essential < minNumClusters_enforce}");

  Match uncorrelated = matchOf(pattern, scaled(pattern), params, 0, 100.0f, {false, true, false, true});
  EXPECT_FALSE(uncorrelated.good());
  EXPECT_EQ(uncorrelated.notGoodReasons(), "{#cor < minCorrelatedFraction, }");
  DeisotopingParameters threshold = params;
  threshold.correlationCriterion = CorrelationCriterion::CorThreshReal;
  Match missing = matchOf(pattern, scaled(pattern), threshold, 0, 10.0f, {true, false, true, true});
  EXPECT_FALSE(missing.good());
  EXPECT_EQ(missing.notGoodReasons(), "{correlation(s) missing, }");

  // A required monoisotopic peak fails without a reason text of its own.
  DeisotopingParameters mono = params;
  mono.monoisotopicRequired = true;
  mono.minNumClusters = 2;
  mono.minExistFraction = 0.5;
  mono.minCorrelatedFraction = 0.5;
  mono.isotopePatternCoverage = 0.7;  // positions 1 and 2 essential
  Match noMono = matchOf(pattern, scaled(pattern, "-111"), mono, 1);
  EXPECT_FALSE(noMono.good());
  EXPECT_FALSE(noMono.enforcedGood());
  EXPECT_EQ(noMono.notGoodReasons(), "{}");
  mono.monoisotopicRequired = false;
  EXPECT_TRUE(matchOf(pattern, scaled(pattern, "-111"), mono, 1).good());
}

/// A weak charge-3 ion whose sixth isotope shares its m/z with a strong co-eluting ion at another
/// mobility: that peak does not elute with the seed and holds ten times what the pattern predicts.
TEST(Match, AnotherIonsPeakAtAnEssentialPositionIsNeitherJudgedNorClaimed) {
  std::vector<float> const pattern{0.308f, 0.577f, 0.580f, 0.412f, 0.230f, 0.107f, 0.043f};
  std::vector<float> data = scaled(pattern);
  data[5] = 101.0f;  // the pattern predicts 10.7 there
  std::vector<bool> const apart{true, true, true, true, true, false, true};
  DeisotopingParameters const params;

  Match m = matchOf(pattern, data, params, 0, 100.0f, apart);
  EXPECT_EQ(bits(m.foreign), "0000010");
  EXPECT_FALSE(m.essential[5]);
  EXPECT_FALSE(m.errorIsotopes[5]);
  EXPECT_TRUE(m.good()) << m.notGoodReasons();
  EXPECT_NEAR(m.error, 0.0, 1e-3);
  m.calcMembership();
  EXPECT_FALSE(m.members[5]);  // the other ion keeps its peak
  std::ostringstream trace;
  m.print(trace);
  EXPECT_NE(trace.str().find("other ion's:"), std::string::npos) << trace.str();

  // Not another ion's: the same peak eluting with the seed, a non-correlating peak near its
  // predicted share, and any peak when fewer than two correlating peaks give the scale.
  struct Case {
    char const* name;
    std::vector<bool> correlates;
    float value;
  };
  for (Case const& c : {Case{"correlating", {}, 101.0f}, Case{"near its share", apart, 25.0f},
                        Case{"no scale", {true, false, false, false, false, false, false}, 101.0f}}) {
    std::vector<float> d = scaled(pattern);
    d[5] = c.value;
    Match other = matchOf(pattern, d, params, 0, 100.0f, c.correlates);
    EXPECT_EQ(bits(other.foreign), "0000000") << c.name;
    EXPECT_TRUE(other.essential[5]) << c.name;
  }
  std::vector<float> d = scaled(pattern);
  d[5] = 101.0f;
  EXPECT_FALSE(matchOf(pattern, d, params).good());  // a correlating misfit still fails the error

  // The most intense pattern position and the seed's are never another ion's.
  std::vector<float> high = scaled(pattern);
  high[2] = 600.0f;
  high[0] = 300.0f;
  Match kept = matchOf(pattern, high, params, 0, 100.0f, {false, true, false, true, true, true, true});
  EXPECT_FALSE(kept.foreign[2]);
  EXPECT_FALSE(kept.foreign[0]);
}

/// A charge-2 ion's M+2 merged with the monoisotopic line of a stronger co-eluting ion 12 mDa
/// beside it: read at the pixel, whose m/z lies beyond the cluster's centroid, it holds about
/// twice its predicted share and does not elute with the seed. Marked as a pixel that holds
/// mostly another line, an excess of half as much again over the prediction makes it another
/// ion's; unmarked, only three times the prediction does.
TEST(Match, AnExcessPeakWhosePixelHoldsMostlyAnotherLineIsAnotherIonsAtALowerExcess) {
  std::vector<float> const pattern{0.690f, 0.623f, 0.340f, 0.138f};
  std::vector<bool> const apart{true, true, false, true};
  DeisotopingParameters const params;
  auto const matchWith = [&](float value, bool offLine) {
    std::vector<float> data = scaled(pattern);
    data[2] = value;
    auto components = componentsOf(data, 0, apart);
    components[2]->offLinePixel = offLine;
    return Match(0, 0, pattern, mzsOf(pattern.size()), components, 100.0f, false,
                 std::make_shared<DeisotopingParameters const>(params));
  };
  struct Case {
    char const* name;
    float value;  // the pattern predicts 34 at position 2
    bool offLine;
    bool foreign;
  };
  for (Case const& c : {Case{"twice its share, off-line pixel", 66.0f, true, true},
                        Case{"twice its share, pixel on the line", 66.0f, false, false},
                        Case{"a third more, off-line pixel", 45.0f, true, false},
                        Case{"four times its share, pixel on the line", 136.0f, false, true}}) {
    Match m = matchWith(c.value, c.offLine);
    EXPECT_EQ(m.foreign[2], c.foreign) << c.name;
    EXPECT_EQ(m.essential[2], !c.foreign) << c.name;
    if (c.foreign) {
      EXPECT_TRUE(m.good()) << c.name << " " << m.notGoodReasons();
    }
  }
  EXPECT_FALSE(matchWith(66.0f, false).good());  // read in full, the merged peak fails the error
}

/// Every field of `actual` is that of `expected`.
void expectSameMatch(Match const& actual, Match const& expected, std::string const& name) {
  EXPECT_EQ(actual.params, expected.params) << name;
  EXPECT_EQ(actual.patternStart, expected.patternStart) << name;
  EXPECT_EQ(actual.seedPos, expected.seedPos) << name;
  EXPECT_EQ(actual.additionalElements, expected.additionalElements) << name;
  EXPECT_EQ(actual.pattern, expected.pattern) << name;
  EXPECT_EQ(actual.patternMz, expected.patternMz) << name;
  EXPECT_EQ(bits(actual.essential), bits(expected.essential)) << name;
  EXPECT_EQ(bits(actual.errorIsotopes), bits(expected.errorIsotopes)) << name;
  EXPECT_EQ(bits(actual.mustCorrelate), bits(expected.mustCorrelate)) << name;
  EXPECT_EQ(bits(actual.foreign), bits(expected.foreign)) << name;
  EXPECT_EQ(actual.components, expected.components) << name;
  EXPECT_EQ(std::isnan(actual.scaleIntensities), std::isnan(expected.scaleIntensities)) << name;
  if (!std::isnan(expected.scaleIntensities)) {
    EXPECT_EQ(actual.scaleIntensities, expected.scaleIntensities) << name;
  }
  EXPECT_EQ(actual.error, expected.error) << name;
  EXPECT_EQ(actual.maxPatternPos, expected.maxPatternPos) << name;
  EXPECT_EQ(actual.numEssential, expected.numEssential) << name;
  EXPECT_EQ(actual.numEssentialExisting, expected.numEssentialExisting) << name;
  EXPECT_EQ(actual.numEssentialCorrelating, expected.numEssentialCorrelating) << name;
  EXPECT_EQ(bits(actual.members), bits(expected.members)) << name;
  EXPECT_EQ(actual.quality, expected.quality) << name;
  EXPECT_EQ(actual.memberComponents, expected.memberComponents) << name;
}

TEST(Match, AssignedAgainAMatchIsTheOneMadeOfItsNewInputs) {
  // A used match (everything computed on first use filled) judged again: nothing of its first
  // placement is left, whatever the sizes. Ties in the pattern order by position; a foreign peak
  // and unset positions make every marker differ from the first placement's.
  DeisotopingParameters p;
  p.useIsotopePatternCoverage = false;
  p.correlationCriterion = CorrelationCriterion::CorThreshExpected;
  p.scaleToCorThresh = 0.2f;
  auto const params = std::make_shared<DeisotopingParameters const>(p);
  std::vector<float> const first{0.2f, 1.0f, 0.6f, 0.3f, 0.1f, 0.05f, 0.02f, 0.01f};
  std::vector<float> const second{0.308f, 0.577f, 0.577f, 0.412f, 0.230f, 0.107f, 0.107f};
  std::vector<float> data = scaled(second);
  data[5] = 101.0f;
  std::vector<bool> const apart{true, true, true, true, true, false, true};
  auto const made = [&](std::vector<float> const& pattern, std::vector<float> const& d, std::int32_t start,
                        std::int32_t seed, std::vector<bool> const& correlates) {
    return Match(start, seed, pattern, mzsOf(pattern.size()), componentsOf(d, seed - start, correlates), 100.0f,
                 start == 1, params);
  };
  auto const use = [](Match& m) {
    m.good();
    m.calcQuality();
    m.calcMemberComponents();
  };
  struct Case {
    char const* name;
    std::vector<float> pattern;
    std::vector<float> data;
    std::int32_t start;
    std::int32_t seed;
    std::vector<bool> correlates;
  };
  std::vector<Case> const cases = {
      {"longer to shorter, another ion's peak", second, data, 1, 2, apart},
      {"shorter to longer, a missing isotope", first, scaled(first, "111-"), 0, 0, {}},
      {"one peak", {1.0f}, {50.0f}, 0, 0, {}},
  };
  for (Case const& c : cases) {
    Match m = made(first, scaled(first), 0, 1, {false, true, true});
    use(m);
    Match const expected = made(c.pattern, c.data, c.start, c.seed, c.correlates);
    auto const comps = componentsOf(c.data, c.seed - c.start, c.correlates);
    auto const mzs = mzsOf(c.pattern.size());
    m.assign(c.start, c.seed, c.pattern, mzs, comps, 100.0f, c.start == 1, params);
    expectSameMatch(m, expected, c.name);
    Match fresh = expected;
    use(m);
    use(fresh);
    expectSameMatch(m, fresh, c.name);

    // Cut short only where the seed's position is not essential.
    Match cut = made(first, scaled(first), 0, 1, {});
    use(cut);
    EXPECT_EQ(cut.assignIfSeedEssential(c.start, c.seed, c.pattern, mzs, comps, 100.0f, c.start == 1, params),
              expected.isSeedEssential())
        << c.name;
    EXPECT_EQ(cut.isSeedEssential(), expected.isSeedEssential()) << c.name;
    if (expected.isSeedEssential()) expectSameMatch(cut, expected, c.name);
  }
  // A seed at a position that is not essential: the sixth peak of the second pattern.
  Match cut = made(first, scaled(first), 0, 1, {});
  auto const comps = componentsOf(scaled(second), 5, {});
  EXPECT_FALSE(cut.assignIfSeedEssential(0, 5, second, mzsOf(second.size()), comps, 100.0f, false, params));
  EXPECT_FALSE(cut.isSeedEssential());
  EXPECT_FALSE(made(second, scaled(second), 0, 5, {}).isSeedEssential());

  // The refusals of the constructor.
  std::vector<std::optional<ComponentData>> const three(3);
  EXPECT_EQ(messageOf<std::logic_error>([&] { cut.assign(0, 0, first, mzsOf(2), three, 100.0f, false, params); }),
            "in Match::ctor: vector sizes don't match: pattern: 8, mzs: 2, comps: 3");
  EXPECT_EQ(messageOf<std::logic_error>([&] {
              cut.assignIfSeedEssential(2, 1, std::vector<float>{1, 2, 3}, mzsOf(3), three, 100.0f, false, params);
            }),
            "in Match::ctor: bad seed pos.");
  EXPECT_EQ(messageOf<std::logic_error>([&] { cut.assign(0, 0, {}, {}, {}, 100.0f, false, params); }),
            "in Match::ctor: empty pattern");
}

TEST(Match, ReadingAnUnsetCorrelationFails) {
  std::vector<float> const pattern{0.5f, 1.0f, 0.8f};
  auto components = componentsOf(scaled(pattern), 0);
  components[2]->correlatesFlag.reset();
  Match m(0, 0, pattern, mzsOf(3), components, 100.0f, false, std::make_shared<DeisotopingParameters const>());
  EXPECT_EQ(messageOf<std::logic_error>([&] { m.good(); }), "ComponentData::correlates: attribute not set");
  Match q(0, 0, pattern, mzsOf(3), components, 100.0f, false, std::make_shared<DeisotopingParameters const>());
  EXPECT_EQ(messageOf<std::logic_error>([&] { q.calcQuality(); }), "ComponentData::correlates: attribute not set");
}

TEST(Match, QualitySummarisesTheMembers) {
  std::vector<float> const pattern{0.5f, 1.0f, 0.8f, 0.2f};
  DeisotopingParameters params;
  Match m = matchOf(pattern, scaled(pattern), params, 1, 100.0f, {true, true, false, true}, true);
  m.calcQuality();
  ASSERT_TRUE(m.quality);
  EXPECT_TRUE(m.quality->good);
  EXPECT_TRUE(m.quality->additionalElements);
  EXPECT_FLOAT_EQ(m.quality->intensitySum, 250.0f);
  EXPECT_EQ(m.quality->numCorrelating, 3);
  EXPECT_TRUE(m.quality->errorValid);
  EXPECT_NEAR(m.quality->error, 0.0f, 1e-3f);
  EXPECT_FLOAT_EQ(m.quality->patternCoverage, 1.0f);

  // One essential position: no valid error.
  DeisotopingParameters one;
  one.minNumClusters = 1;
  Match single = matchOf({1.0f}, {100.0f}, one);
  EXPECT_TRUE(single.isSeedEssential());
  single.calcQuality();
  EXPECT_FALSE(single.quality->errorValid);
  EXPECT_TRUE(single.quality->good);
}

TEST(Match, MonoisotopicMzApexAndMemberIntensityFromTheInput) {
  // Pattern positions 0..3 on clusters 0..3; position 0 has no component, so position 1 is the
  // lowest member and the most intense.
  test::FixedInput input;
  input.add(std::make_unique<test::FixedCluster>(999.9, 10.0f, Point2D{10.0f, {}}, std::nullopt));
  std::uint64_t const top = input.add(
      std::make_unique<test::FixedCluster>(1001.3, 1000.0f, Point2D{11.0f, {}}, Point2D2{1001.25, 750.0f}));
  input.add(std::make_unique<test::FixedCluster>(1002.3, 500.0f, Point2D{12.0f, {}}, Point2D2{1002.3, 40.0f}));
  input.add(std::make_unique<test::FixedCluster>(1003.3, 300.0f, Point2D{13.0f, {}}, std::nullopt));
  input.maxApexIntensity = 1000.0f;

  std::vector<float> const pattern{0.3f, 1.0f, 0.6f, 0.2f};
  DeisotopingParameters params;
  params.minNumClusters = 2;
  auto const make = [&](float d2, float d3) { return matchOf(pattern, {kNone, 100.0f, d2, d3}, params, 1); };

  Match m = make(60.0f, 20.0f);
  ASSERT_EQ(bits(m.essential), "1111");
  EXPECT_NEAR(m.getMonoisotopicMz(input), 1001.3 - 1001.0 + 1000.0, 1e-9);
  // Members 1 to 3; the cluster of position 3 has no point there.
  EXPECT_DOUBLE_EQ(m.getMemberIntensitySum(input, Point4D{11.0f, 1001.0, 1.0f, {}}), 750.0 + 40.0);

  // Saturation threshold T = 0.8 x 1000 = 800, plateau 0.9 x T = 720: the most intense member
  // below T whose apex finds the top cluster above the plateau.
  auto const apex = m.getNonSaturatedApexPos(input);
  ASSERT_TRUE(apex);
  EXPECT_EQ(*apex, (Point4D{12.0f, 1001.25, 750.0f, {}}));
  EXPECT_EQ(make(20.0f, 60.0f).getNonSaturatedApexPos(input)->rt, 13.0f);  // the larger d wins
  input.cluster(top).point = Point2D2{1001.25, 700.0f};
  EXPECT_FALSE(make(60.0f, 20.0f).getNonSaturatedApexPos(input));  // top cluster below the plateau
  input.cluster(top).point = Point2D2{1001.25, 750.0f};
  input.cluster(2).apexIntensity = 900.0f;
  input.cluster(3).apexIntensity = 800.0f;  // at the threshold counts as saturated
  EXPECT_FALSE(make(60.0f, 20.0f).getNonSaturatedApexPos(input));
  (void)top;
}

// The monoisotopic m/z passes over a first member whose cluster a merged neighbour pulled away
// from the next two members, except in LC-MS data where that member is the seed.
TEST(Match, TheMonoisotopicMzPassesOverAFirstMemberThatAMergedNeighbourPulledAway) {
  struct Case {
    char const* name;
    std::vector<double> centroids;  // of the clusters at pattern positions 0, 1, ...
    double expected;
  };
  // Predicted spacing 1 per position; 3 ppm of 1000 is 0.003.
  Case const cases[] = {
      {"members that agree: the first member's own estimate", {1000.0010, 1001.0005, 1002.0}, 1000.0010},
      {"a first member 10 ppm off the two next, which agree: the second member's", {1000.010, 1001.0, 1002.0005},
       1000.0},
      {"no two agree: the middle estimate", {1000.010, 1001.0, 1002.006}, 1000.006},
      // The first and the third member pulled to either side by merged neighbours (-5.5 and +8.9 ppm).
      {"no two agree, pulled to either side: the second member's", {999.9945, 1001.0003, 1002.0089}, 1000.0003},
      {"the first agrees with one of the next: the first member's", {1000.004, 1001.002, 1001.999}, 1000.004},
      {"two members only: the first member's", {1000.010, 1001.0}, 1000.010},
  };
  // Ion-mobility clusters whatever the seed, and LC-MS traces whose seed is not the first member;
  // an LC-MS seed's own trace as the first member is the reading's strongest line and keeps its
  // own estimate.
  struct Data {
    char const* name;
    std::optional<float> mobility;
    std::int32_t seedPos;
    bool firstMembersOwn;
  };
  Data const data[] = {{"ion mobility, seed first", 1.0f, 0, false},
                       {"ion mobility, seed second", 1.0f, 1, false},
                       {"LC-MS, seed second", std::nullopt, 1, false},
                       {"LC-MS, seed first", std::nullopt, 0, true}};
  for (Data const& d : data) {
    for (Case const& c : cases) {
      test::FixedInput input;
      for (double const mz : c.centroids) {
        input.add(std::make_unique<test::FixedCluster>(mz, 100.0f, Point2D{10.0f, d.mobility}, std::nullopt));
      }
      DeisotopingParameters params;
      params.minNumClusters = 1;
      std::vector<float> const pattern(c.centroids.size(), 1.0f);
      Match m = matchOf(pattern, std::vector<float>(c.centroids.size(), 100.0f), params, d.seedPos);
      EXPECT_NEAR(m.getMonoisotopicMz(input), d.firstMembersOwn ? c.centroids[0] : c.expected, 1e-9)
          << d.name << ": " << c.name;
    }
  }
}

TEST(Match, TracesShowTheMarkersUnderTheirPositionsAndAreLoggedAsOneRecord) {
  std::vector<float> const pattern{0.5f, 1.0f, 0.8f, 0.2f};
  DeisotopingParameters params;
  params.minNumClusters = 1;
  params.isotopePatternCoverage = 0.5;
  Match m = matchOf(pattern, scaled(pattern, "-111"), params, 2);
  std::ostringstream os;
  m.print(os);
  std::string const text = os.str();
  auto const lineWith = [&](std::string const& label) {
    auto const start = text.find(label);
    EXPECT_NE(start, std::string::npos) << label;
    return text.substr(start - 3, text.find('\n', start) - start + 3);
  };
  std::string const essential = lineWith("essential:");
  std::string const seed = lineWith("seed:");
  EXPECT_NE(essential.find("0, 1, 1, 0"), std::string::npos) << essential;
  // The seed mark stands under the seed's bit (position 2).
  EXPECT_EQ(seed.find('S'), essential.find("0, 1, 1, 0") + 6) << text;
  EXPECT_EQ(text.find("must correlate"), std::string::npos);
  EXPECT_NE(lineWith("correlates:").find("-, 1, 1, 1"), std::string::npos) << text;
  EXPECT_EQ(Match::vectorToString(std::vector<bool>{true, false}), "1, 0");
  EXPECT_EQ(Match::vectorToString(std::vector<float>{0.5f, 2.0f}), "0.5, 2");
  EXPECT_EQ(m.markerStr({true, false, true}), "^     ^  ");

  test::FixedInput input;
  for (int i = 0; i < 4; ++i) input.addPeak(1000.0 + i, 10.0f);
  std::ostringstream second;
  m.print2(input, second);
  EXPECT_NE(second.str().find("good: "), std::string::npos) << second.str();
  EXPECT_NE(second.str().find("         1: cluster 3, m/z 1003, rt 9 / 10 / 11, intensity 20"), std::string::npos)
      << second.str();

  test::RecordingLogger recording(qarn::logging::Level::TRACE);
  std::ostringstream empty;
  printIfNotEmpty(empty, recording.logger);
  EXPECT_TRUE(recording.lines().empty());
  printIfNotEmpty(os, recording.logger);
  ASSERT_EQ(recording.lines().size(), 1u);
  EXPECT_NE(recording.lines()[0].find("essential:"), std::string::npos);
}

}  // namespace
}  // namespace qarn::algorithm::cluster_deisotoping::deisotoping2015
