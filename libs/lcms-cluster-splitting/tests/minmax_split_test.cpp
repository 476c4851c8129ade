// Min/max valley splitting of profiles (double, float, int, and in a deque), the
// recursive valley search, the noise-model estimate and the split delta.
#include <lcms-cluster-splitting/minmax-cluster-splitting.hpp>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <deque>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace qarn::algorithm {
namespace {

using Splits = std::vector<std::size_t>;

struct Case {
  char const* what;
  std::vector<int> profile;
  double F;
  double delta;
  std::size_t d;
  Splits expected;
};

// Profiles of small integers, exact in every value type. Extrema between equal neighbours keep
// their sample value as height (the parabola through them is symmetric).
std::vector<Case> const cases = {
    {"empty", {}, 1.3, 0, 0, {}},
    {"shorter than the minimum distance", {1, 9, 2, 9, 1}, 1.3, 0, 6, {}},
    {"monotonic", {1, 2, 3, 4, 5}, 1.3, 0, 1, {}},
    {"one peak", {1, 3, 5, 3, 1}, 1.3, 0, 1, {}},
    {"a dip before the first peak, judged against it on both sides; the valley moves right",
     {5, 3, 10, 4}, 1.3, 0, 1, {2}},
    {"the same dip one position from the start with d = 2", {5, 3, 10, 4}, 1.3, 0, 2, {}},
    {"the valley stays when its left neighbour is the higher one", {1, 10, 3, 5, 1}, 1.3, 0, 1, {2}},
    {"ratio 10/4 above F", {0, 4, 10, 4, 10, 4, 0}, 2.4, 0, 1, {3}},
    {"ratio 10/4 not above F", {0, 4, 10, 4, 10, 4, 0}, 2.5, 0, 1, {}},
    {"difference 10 - 4 above delta", {0, 4, 10, 4, 10, 4, 0}, 1.3, 5.9, 1, {3}},
    {"difference 10 - 4 not above delta", {0, 4, 10, 4, 10, 4, 0}, 1.3, 6, 1, {}},
    {"end points are no maxima", {10, 2, 10}, 1.3, 0, 1, {}},
    {"flat floor of odd length: the middle sample starts the right piece", {0, 10, 2, 2, 2, 10, 0}, 1.3, 0, 1, {3}},
    {"flat floor of even length: the lower middle", {0, 10, 2, 2, 2, 2, 10, 0}, 1.3, 0, 1, {3}},
    {"zero-height valley: infinite ratios", {1, 5, 0, 5, 1}, 1e9, 0, 1, {2}},
    {"equal score and height: the leftmost wins, the other is then too close", {0, 4, 10, 4, 10, 4, 10, 4, 0}, 1.3, 0,
     3, {3}},
    {"equal score: the lower valley wins, the other is then too close",
     {0, 1, 2, 3, 16, 3, 2, 3, 20, 3, 1, 3, 4, 3, 2, 1, 0}, 1.3, 0, 5, {10}},
    {"two valleys far enough apart: both, ascending", {0, 4, 10, 4, 10, 4, 10, 4, 0}, 1.3, 0, 1, {3, 5}},
};

template <class Value>
void runCases() {
  for (auto const& c : cases) {
    std::vector<Value> profile(c.profile.begin(), c.profile.end());
    Splits splits = {42, 43};  // cleared on entry
    minmax_split(profile, c.F, c.delta, c.d, splits);
    EXPECT_EQ(splits, c.expected) << c.what;
  }
}

TEST(MinMaxSplit, WorkedProfilesOfDoubles) { runCases<double>(); }
TEST(MinMaxSplit, WorkedProfilesOfFloats) { runCases<float>(); }
TEST(MinMaxSplit, WorkedProfilesOfInts) { runCases<int>(); }

TEST(MinMaxSplit, WorkedProfilesInAnotherRandomAccessRange) {
  for (auto const& c : cases) {
    std::deque<double> profile;
    for (int v : c.profile) profile.push_back(static_cast<double>(v));
    Splits splits = {7};
    minmax_split(profile, c.F, c.delta, c.d, splits);
    EXPECT_EQ(splits, c.expected) << c.what;
  }
}

TEST(MinMaxSplit, AValleyWhoseParabolaDipsBelowZeroTakesTheProfileMinimum) {
  // The vertex through 10, 0.1, 2 lies below 0; it becomes the profile minimum 0, and the
  // ratios become infinite, so even a huge F splits. Left neighbour higher: it stays.
  Splits splits;
  minmax_split(std::vector<double>{0, 10, 0.1, 2, 0}, 1000.0, 0.0, 2, splits);
  EXPECT_EQ(splits, Splits{2});
  // With a positive profile minimum (0.1) the clamped valley has finite ratios: the right
  // maximum (about 2.035) is about 20 times the valley.
  minmax_split(std::vector<double>{1, 10, 0.1, 2, 1}, 25.0, 0.0, 2, splits);
  EXPECT_TRUE(splits.empty());
  minmax_split(std::vector<double>{1, 10, 0.1, 2, 1}, 19.0, 0.0, 2, splits);
  EXPECT_EQ(splits, Splits{2});
}

TEST(MinMaxSplitRecursion, WorksOnAStretchOfPointsAndChecksItsBounds) {
  using utils::CharacteristicPoint;
  auto const point = [](kindOfCharacteristicPoint kind, double y, std::size_t index) {
    return CharacteristicPoint{kind, static_cast<double>(index), y, index};
  };
  constexpr auto border = kindOfCharacteristicPoint::border;
  constexpr auto maximum = kindOfCharacteristicPoint::maximum;
  constexpr auto minimum = kindOfCharacteristicPoint::minimum;
  std::vector<CharacteristicPoint> const points = {point(border, 0, 0),  point(maximum, 10, 2), point(minimum, 2, 4),
                                                   point(maximum, 12, 6), point(minimum, 3, 8), point(maximum, 9, 10),
                                                   point(border, 0, 12)};
  Splits out;
  details::minmax_split_recursion(points, 0, points.size() - 1, 1.3, 0.0, 2, std::back_inserter(out));
  EXPECT_EQ(out, (Splits{4, 8}));
  out.clear();
  details::minmax_split_recursion(points, 3, 6, 1.3, 0.0, 2, std::back_inserter(out));  // the stretch after 4
  EXPECT_EQ(out, Splits{8});
  out.clear();
  details::minmax_split_recursion(points, 3, 4, 1.3, 0.0, 2, std::back_inserter(out));  // two points: nothing
  EXPECT_TRUE(out.empty());

  std::vector<double> left(points.size()), right(points.size());
  try {
    details::cumulativeMaxima(points, 2, points.size(), left, right);
    FAIL() << "no error for a stretch beyond the points";
  } catch (std::invalid_argument const& e) {
    EXPECT_STREQ(e.what(), "indexP1 and indexP2 don't match the size of points");
  }
  details::cumulativeMaxima(points, 0, points.size() - 1, left, right);
  EXPECT_EQ(left, (std::vector<double>{10, 10, 10, 12, 12, 12, 12}));
  EXPECT_EQ(right, (std::vector<double>{12, 12, 12, 12, 9, 9, 9}));
}

/// Period-4 pattern a, a, b, b, ...: every triple lag-two difference is +-4 (b - a), so sigma is
/// 0.3315199 * 4 |b - a|.
template <class T>
std::vector<T> pattern(std::size_t n, T a, T b) {
  std::vector<T> v(n);
  for (std::size_t k = 0; k < n; ++k) v[k] = (k / 2) % 2 == 0 ? a : b;
  return v;
}

double meanOf(std::vector<double> const& v) {
  double s = 0;
  for (double x : v) s += x;
  return s / static_cast<double>(v.size());
}

TEST(NoiseModel, OneWindowGivesSigmaOverRootMu) {
  double const sigma = 0.3315199 * 80;
  std::vector<std::vector<double>> profiles = {pattern(16, 90.0, 110.0)};
  EXPECT_NEAR(calcNoiseModelParam(profiles), sigma / std::sqrt(100.0), 1e-12);
  // A second profile: the geometric mean over the windows.
  profiles.push_back(pattern(16, 190.0, 210.0));
  EXPECT_NEAR(calcNoiseModelParam(profiles), std::sqrt(sigma / std::sqrt(100.0) * sigma / std::sqrt(200.0)), 1e-12);
  // Integer and float profiles of the same values.
  EXPECT_NEAR(calcNoiseModelParam(std::vector<std::vector<int>>{pattern(16, 90, 110)}), sigma / 10, 1e-12);
  EXPECT_NEAR(calcNoiseModelParam(std::vector<std::vector<float>>{pattern(16, 90.0f, 110.0f)}), sigma / 10, 1e-5);
}

TEST(NoiseModel, WindowRules) {
  double const sigma = 0.3315199 * 80;
  auto const alone = [](std::vector<double> v) { return calcNoiseModelParam(std::vector<std::vector<double>>{v}); };

  // Fewer than 15 values: skipped.
  EXPECT_EQ(alone(pattern(14, 90.0, 110.0)), 0.0);
  EXPECT_GT(alone(pattern(15, 90.0, 110.0)), 0.0);
  // 29 values: one window of all 29.
  std::vector<double> const v29 = pattern(29, 90.0, 110.0);
  EXPECT_NEAR(alone(v29), sigma / std::sqrt(meanOf(v29)), 1e-12);
  // 59 values: one window of the first 30; the rest is not read.
  std::vector<double> v59 = pattern(59, 90.0, 110.0);
  for (std::size_t k = 30; k < 59; ++k) v59[k] = k % 3 ? 5000.0 : 7.0;
  std::vector<double> const first30(v59.begin(), v59.begin() + 30);
  EXPECT_NEAR(alone(v59), sigma / std::sqrt(meanOf(first30)), 1e-12);
  // 60 values: two windows of 30.
  std::vector<double> v60 = v59;
  v60.push_back(7.0);
  std::vector<double> const second30(v60.begin() + 30, v60.end());
  EXPECT_NEAR(alone(v60), std::sqrt(alone(first30) * alone(second30)), 1e-12);
  EXPECT_NE(alone(v60), alone(first30));

  // Windows whose mean or sigma is not above 1 do not count.
  EXPECT_EQ(alone(std::vector<double>(20, 50.0)), 0.0);          // sigma 0
  EXPECT_EQ(alone(pattern(20, 0.2, 1.4)), 0.0);                  // mean 0.8
  EXPECT_EQ(alone(pattern(20, 100.0, 100.5)), 0.0);              // sigma 0.66
  EXPECT_EQ(calcNoiseModelParam(std::vector<std::vector<double>>{}), 0.0);
}

TEST(NoiseModel, TermsFoundApartAndAddedInProfileOrderGiveTheSameEstimate) {
  // Profiles that are skipped, of one window, of several windows and with windows that do not
  // count, in an order whose sums round differently when added in another order.
  std::vector<std::vector<float>> profiles = {pattern(14, 90.0f, 110.0f), pattern(95, 1000.3f, 1130.9f),
                                              pattern(16, 0.2f, 0.9f),    pattern(29, 31.7f, 77.1f),
                                              pattern(61, 5.1f, 9.3f),    pattern(200, 2.5e5f, 2.7e5f)};
  for (int i = 0; i < 40; ++i) profiles.push_back(pattern(30 + 7 * std::size_t(i), 10.0f + 3.3f * float(i), 13.0f + 7.1f * float(i)));
  double const whole = calcNoiseModelParam(profiles);
  ASSERT_GT(whole, 0.0);
  for (std::size_t chunk : {std::size_t{1}, std::size_t{4}, std::size_t{17}, profiles.size()}) {
    // Each chunk's terms on their own, as a thread would find them, then added chunk by chunk.
    std::vector<std::vector<std::pair<double, double>>> terms((profiles.size() + chunk - 1) / chunk);
    for (std::size_t i = 0; i < profiles.size(); ++i) details::noiseModelTerms(profiles[i], terms[i / chunk]);
    details::NoiseModelSums sums;
    for (auto const& t : terms) sums.add(t);
    EXPECT_EQ(sums.estimate(), whole) << "chunks of " << chunk;
  }
  EXPECT_EQ(details::NoiseModelSums().estimate(), 0.0);
}

TEST(NoiseModel, TripleLagTwoDifferencesNeedSevenValues) {
  std::vector<double> window = {1, 2, 4, 8, 16, 32, 64, 128};
  details::lagTwoDifferencesThrice(window);
  // x[k+6] - 3 x[k+4] + 3 x[k+2] - x[k]
  EXPECT_EQ(window, (std::vector<double>{64 - 48 + 12 - 1, 128 - 96 + 24 - 2}));
  std::vector<double> shorter(6, 1.0);
  EXPECT_THROW(details::lagTwoDifferencesThrice(shorter), std::logic_error);
}

TEST(SplitDelta, EvaluatedInTheStatedOrder) {
  // ((f s s) (F + 1) / (F - 1)) 2 f; the algebraically equal 2 f f s s (F + 1) / (F - 1)
  // rounds differently here.
  EXPECT_EQ(splitDeltaFromNoiseModel(0.3, 1.7, 1.3), 3.988199999999999);
  EXPECT_NE(2 * 1.7 * 1.7 * 0.3 * 0.3 * (1.3 + 1) / (1.3 - 1), 3.988199999999999);
  EXPECT_EQ(splitDeltaFromNoiseModel(0.0, 2.0, 1.3), 0.0);
}

}  // namespace
}  // namespace qarn::algorithm
