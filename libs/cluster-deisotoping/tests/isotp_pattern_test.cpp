// The isotope pattern record: construction, per-peak intervals, intervals over similar
// patterns, search intervals and the conversion to a charge.

#include <cluster-deisotoping/charge_conversion.hpp>
#include <cluster-deisotoping/isotp_pattern.hpp>
#include <cluster-deisotoping/parameters/pattern_parameters.hpp>

#include "parameter_test_support.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <stdexcept>
#include <vector>

namespace qarn::algorithm::cluster_deisotoping {
namespace {

using test::messageOf;
using Intervals = std::vector<ClosedInterval<float>>;

IsotpPattern pattern(std::vector<double> const& masses, std::vector<double> const& intensities,
                     bool normalise = false) {
  return IsotpPattern(masses, intensities, normalise, 0);
}

TEST(IsotpPatternConstruction, CopiesThePeaksAndNormalisesToUnitNorm) {
  IsotpPattern const normalised(std::vector<double>{100.0, 101.0}, std::vector<double>{3.0, 4.0}, true, 17);
  EXPECT_EQ(normalised.masses, (std::vector<double>{100.0, 101.0}));
  EXPECT_EQ(normalised.intensities, (std::vector<float>{0.6f, 0.8f}));
  EXPECT_EQ(normalised.rowIndex, 17u);
  EXPECT_EQ(normalised.maxPeakIndex, 0);
  EXPECT_TRUE(normalised.intervals.empty());

  EXPECT_EQ(pattern({100.0, 101.0}, {3.0, 4.0}).intensities, (std::vector<float>{3.0f, 4.0f}));
  // Intensities are rounded to single precision before they are scaled.
  auto const thirds = pattern({1, 2, 3}, {1.0, 1.0, 1.0}, true);
  EXPECT_EQ(thirds.intensities[0], static_cast<float>(1.0 / std::sqrt(3.0)));
  // Nothing to normalise: the empty pattern.
  EXPECT_EQ(pattern({}, {}, true), IsotpPattern());
}

TEST(IsotpPatternConstruction, RangesOfDifferentLengthsAreALogicError) {
  EXPECT_EQ(messageOf<std::logic_error>([] { pattern({100.0, 101.0}, {1.0, 2.0, 3.0}); }),
            "in IsotpPattern::ctor: range sizes don't match");
  EXPECT_EQ(messageOf<std::logic_error>([] { pattern({}, {1.0}, true); }),
            "in IsotpPattern::ctor: range sizes don't match");
}

TEST(IsotpPatternConstruction, IntensitiesWithoutAFiniteScaleAreRefusedInsteadOfBecomingNaN) {
  double const inf = std::numeric_limits<double>::infinity();
  double const nan = std::numeric_limits<double>::quiet_NaN();
  std::string const message = "in IsotpPattern::ctor: intensities cannot be normalised (all zero or not finite)";
  for (std::vector<double> const& intensities : std::vector<std::vector<double>>{
           {0.0, 0.0, 0.0}, {0.0}, {-0.0, 0.0}, {1.0, nan}, {inf, 1.0}, {1e-30, 1e-30} /* squares vanish */}) {
    EXPECT_EQ(messageOf<std::logic_error>([&] {
                pattern(std::vector<double>(intensities.size(), 100.0), intensities, true);
              }),
              message)
        << intensities[0];
  }
  // Without normalisation zeros are plain values.
  EXPECT_EQ(pattern({100.0, 101.0}, {0.0, 0.0}).intensities, (std::vector<float>{0.0f, 0.0f}));
}

TEST(IsotpPatternIntervals, InitIntervalsTakesTheOffsetsFromTheFirstMostIntensePeak) {
  auto p = pattern({100, 101, 102, 103}, {0.5, 0.7, 0.7, 0.1});
  p.initIntervals();
  EXPECT_EQ(p.maxPeakIndex, 1);
  EXPECT_EQ(p.intervals, (Intervals{{-1, -1}, {0, 0}, {1, 1}, {2, 2}}));

  auto single = pattern({250.5}, {1.0});
  single.initIntervals();
  EXPECT_EQ(single.maxPeakIndex, 0);
  EXPECT_EQ(single.intervals, (Intervals{{0, 0}}));

  IsotpPattern empty;
  empty.initIntervals();
  EXPECT_EQ(empty.maxPeakIndex, 0);
  EXPECT_TRUE(empty.intervals.empty());

  // A second call starts afresh from the pattern's own offsets.
  p.intervals[0] = {-5, 5};
  p.initIntervals();
  EXPECT_EQ(p.intervals[0], (ClosedInterval<float>{-1, -1}));
}

TEST(IsotpPatternIntervals, UpdateIntervalsWidensByTheOtherPatternsOffsetsFromThisPatternsBase) {
  auto p = pattern({100, 101, 102}, {0.2, 1.0, 0.5});
  p.initIntervals();  // base index 1
  auto const q = pattern({200.0, 201.1, 201.9, 203.0}, {1, 1, 1, 1});
  p.updateIntervals(q);
  // Offsets from q's peak at index 1 (201.1), rounded to single precision; q's fourth peak has no
  // interval here.
  EXPECT_EQ(p.intervals, (Intervals{{static_cast<float>(200.0 - 201.1), -1.0f},
                                    {0.0f, 0.0f},
                                    {static_cast<float>(201.9 - 201.1), 1.0f}}));

  // A pattern without a peak at this base index changes nothing.
  auto before = p.intervals;
  p.updateIntervals(pattern({300.0}, {1.0}));
  EXPECT_EQ(p.intervals, before);
  // A shorter pattern that reaches the base widens only the intervals it covers.
  p.updateIntervals(pattern({400.0, 400.5}, {1, 1}));
  EXPECT_EQ(p.intervals[0], (ClosedInterval<float>{static_cast<float>(200.0 - 201.1), -0.5f}));
  EXPECT_EQ(p.intervals[2], before[2]);
}

// Two-peak unit profiles at the given squared distance from (1, 0).
IsotpPattern unitProfileAt(double firstMass, double secondMass, double squaredDistance) {
  double const c = 1.0 - squaredDistance / 2.0;
  return pattern({firstMass, secondMass}, {c, std::sqrt(1.0 - c * c)});
}

std::vector<Intervals> intervalsAfterCalc(std::vector<IsotpPattern> patterns, double maxError = 0.2) {
  PatternParameters parameters;
  parameters.maxIsotopePatternError = maxError;
  IsotpPattern::calcPatternIntervals(patterns, parameters);
  std::vector<Intervals> out;
  for (auto const& p : patterns) out.push_back(p.intervals);
  return out;
}

TEST(IsotpPatternSimilarity, PatternsCloserThanTheBoundShareTheirIntervals) {
  // The bound is 4 (2 - 2 cos 0.2) = 0.1589...: four times the squared chord of the angle.
  double const bound = 4.0 * (2.0 - 2.0 * std::cos(0.2));
  ASSERT_GT(bound, 0.15);
  ASSERT_LT(bound, 0.16);
  Intervals const shared = {{0, 0}, {1.0f, static_cast<float>(101.6 - 100.5)}};
  Intervals const own = {{0, 0}, {1, 1}};
  struct Case {
    double distance;
    bool similar;
  };
  for (Case c : {Case{0.0, true}, Case{0.15, true}, Case{bound - 1e-4, true}, Case{bound + 1e-4, false},
                 Case{0.16, false}, Case{0.5, false}}) {
    auto const result =
        intervalsAfterCalc({pattern({100.0, 101.0}, {1.0, 0.0}), unitProfileAt(100.5, 101.6, c.distance)});
    EXPECT_EQ(result[0], c.similar ? shared : own) << c.distance;
  }
  // The bound follows the configured error: at 0.1 rad the same pair is no longer similar.
  EXPECT_EQ(intervalsAfterCalc({pattern({100.0, 101.0}, {1.0, 0.0}), unitProfileAt(100.5, 101.6, 0.15)}, 0.1)[0],
            own);
}

TEST(IsotpPatternSimilarity, OnlyPatternsWithinHalfAWindowOfTheFirstMassCount) {
  // Default window 50: first masses within 25 of each other, both ends included.
  auto const base = pattern({100.0, 101.0}, {1.0, 0.0});
  auto const atEdge = pattern({125.0, 126.5}, {1.0, 0.0});
  auto const beyond = pattern({125.01, 126.5}, {1.0, 0.0});
  EXPECT_EQ(intervalsAfterCalc({base, atEdge})[0], (Intervals{{0, 0}, {1.0f, 1.5f}}));
  EXPECT_EQ(intervalsAfterCalc({base, beyond})[0], (Intervals{{0, 0}, {1, 1}}));
  // Every pattern gets its own base index, and a pattern's window looks both ways.
  auto const result = intervalsAfterCalc({base, atEdge, pattern({140.0, 141.25}, {0.0, 1.0})});
  EXPECT_EQ(result[1], (Intervals{{0, 0}, {1.0f, 1.5f}}));
  EXPECT_EQ(result[2], (Intervals{{-1.25f, -1.25f}, {0, 0}}));
}

TEST(IsotpPatternSimilarity, APatternWithoutPeaksIsALogicError) {
  std::vector<IsotpPattern> patterns{pattern({100.0}, {1.0}), IsotpPattern()};
  EXPECT_EQ(messageOf<std::logic_error>([&] { IsotpPattern::calcPatternIntervals(patterns, PatternParameters()); }),
            "in calcPatternIntervals: pattern without peaks");
}

TEST(IsotpPatternSearchIntervals, DistancesWidenTheIntervalOfTheirNearestWholeNumber) {
  SearchIntervalMap map;
  IsotpPattern::updateSearchIntervals({100.0, 101.0, 102.0}, map);
  IsotpPattern::updateSearchIntervals({200.0, 201.25}, map);
  EXPECT_EQ(map.size(), 2u);
  EXPECT_EQ(map.at(1), (ClosedInterval<double>{1.0, 1.25}));
  EXPECT_EQ(map.at(2), (ClosedInterval<double>{2.0, 2.0}));

  // Halves go away from zero; a descending pair gives a negative distance.
  IsotpPattern::updateSearchIntervals({300.0, 302.5}, map);
  IsotpPattern::updateSearchIntervals({400.0, 397.5}, map);
  EXPECT_EQ(map.at(3), (ClosedInterval<double>{2.5, 2.5}));
  EXPECT_EQ(map.at(-3), (ClosedInterval<double>{-2.5, -2.5}));

  // Fewer than two masses add nothing; distances that are not a number or too large for a key
  // are skipped.
  SearchIntervalMap other;
  IsotpPattern::updateSearchIntervals({}, other);
  IsotpPattern::updateSearchIntervals({500.0}, other);
  IsotpPattern::updateSearchIntervals({std::numeric_limits<double>::quiet_NaN(), 1.0, 2.0}, other);
  IsotpPattern::updateSearchIntervals({0.0, 1e300, std::numeric_limits<double>::infinity()}, other);
  EXPECT_EQ(other.size(), 1u);
  EXPECT_EQ(other.at(1), (ClosedInterval<double>{1.0, 1.0}));
}

TEST(ChargeConversion, MassOfAnMzAddsTheElectronTermWithTheChargesSign) {
  EXPECT_EQ(massOfMz(500.0, 2), 1000.0 + 2 * electronMass);
  EXPECT_EQ(massOfMz(400.0, 1), 400.0 + electronMass);
  EXPECT_EQ(massOfMz(400.0, -1), 400.0 - electronMass);
  EXPECT_EQ(massOfMz(400.0, -3), 1200.0 - 3 * electronMass);
  EXPECT_EQ(massOfMz(400.0, 0), 400.0);
  for (int z : {-4, -1, 1, 3}) EXPECT_NEAR(mzOfMass(massOfMz(612.3, z), z), 612.3, 1e-12) << z;
}

TEST(ChargeConversion, MassesAndIntervalBoundsBothReceiveTheElectronTerm) {
  auto p = pattern({1000.0, 1001.0, 1002.0}, {0.5, 1.0, 0.4});
  p.initIntervals();
  p.intervals[2] = {1.9f, 2.1f};
  auto const original = p;

  p.convertToCharge(0);
  EXPECT_EQ(p, original);

  for (int z : {2, -1, -2}) {
    auto converted = original;
    converted.convertToCharge(z);
    double const e = z * electronMass;
    double const absZ = std::abs(z);
    EXPECT_EQ(converted.masses, (std::vector<double>{(1000.0 - e) / absZ, (1001.0 - e) / absZ, (1002.0 - e) / absZ}))
        << z;
    // The offsets are not simply divided by |z|.
    auto const bound = [&](double b) { return static_cast<float>((b - e) / absZ); };
    EXPECT_EQ(converted.intervals, (Intervals{{bound(-1.0), bound(-1.0)},
                                              {bound(0.0), bound(0.0)},
                                              {bound(double{1.9f}), bound(double{2.1f})}}))
        << z;
    EXPECT_EQ(converted.intensities, original.intensities);
  }
}

}  // namespace
}  // namespace qarn::algorithm::cluster_deisotoping
