/*
 * Checks the search for extrema, borders and zero crossings on sampled curves, along with the
 * numeric helpers used for it. Most curve tests pass a short list of y values through discuss or
 * discussInt, which supply the x positions and collect the resulting points, and then compare them
 * with the Point matcher. The helper tests call the interpolation, plateau, centroid and crossing
 * functions directly, so a wrong coordinate can be told apart from a wrong choice of points.
 * Expected coordinates are worked out by hand from a parabola or a weighted mean.
 */
#include <datastructures/curve_discussion.hpp>
#include <datastructures/len_out_of_range.hpp>
#include <math-base/median.hpp>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numeric>
#include <stdexcept>
#include <vector>

namespace qarn::algorithm::utils {
namespace {

using P = CharacteristicPoint;
constexpr auto maximum = kindOfCharacteristicPoint::maximum;
constexpr auto minimum = kindOfCharacteristicPoint::minimum;
constexpr auto border = kindOfCharacteristicPoint::border;

// With x equal to the index, an expected x can be read directly as a place in the y list.
std::vector<double> positions(std::size_t n) {
  std::vector<double> x(n);
  std::iota(x.begin(), x.end(), 0.0);
  return x;
}

template <class Y>
std::vector<P> discuss(std::vector<Y> const& y) {
  std::vector<P> out;
  curveDiscussion(positions(y.size()), y, std::back_inserter(out));
  return out;
}

// Coordinates may differ by rounding below 1e-12, but kind and index must match exactly. A NaN
// coordinate never matches, because its comparison is false.
MATCHER_P4(Point, kind, x, y, index, "") {
  return arg.kind == kind && std::abs(arg.x - x) < 1e-12 && std::abs(arg.y - y) < 1e-12 && arg.index == index;
}

TEST(ReplaceEqualYPoints, RunsBecomeOnePointAtTheirCentre) {
  struct Case {
    std::vector<float> y;
    std::vector<double> xs;
    std::vector<float> ys;
    std::vector<std::size_t> idx;
  };
  float const nan = std::numeric_limits<float>::quiet_NaN();
  // Columns are input y, then the expected x, y and source index of the reduced points. In 2 2 5 5
  // the first run covers x 0 to 1 and gives 0.5. An even run has no middle sample, so the lower
  // one is its index: 0 for the first run, 2 for the second.
  Case const cases[] = {
      {{1, 3, 3, 3, 1}, {0, 2, 4}, {1, 3, 1}, {0, 2, 4}},
      {{2, 2, 5, 5}, {0.5, 2.5}, {2, 5}, {0, 2}},
      {{4}, {0}, {4}, {0}},
      {{}, {}, {}, {}},
  };
  for (auto const& c : cases) {
    std::vector<double> xs;
    std::vector<float> ys;
    std::vector<std::size_t> idx;
    details::replaceEqualYPoints(positions(c.y.size()), c.y, xs, ys, idx);
    EXPECT_EQ(xs, c.xs);
    EXPECT_EQ(ys, c.ys);
    EXPECT_EQ(idx, c.idx);
  }
  std::vector<double> xs;
  std::vector<float> ys;
  std::vector<std::size_t> idx;
  // The two NaN stay separate points, so all three source indices survive.
  details::replaceEqualYPoints(positions(3), std::vector<float>{nan, nan, 1}, xs, ys, idx);
  EXPECT_EQ(idx, (std::vector<std::size_t>{0, 1, 2}));  // NaN never equals
}

TEST(CurveDiscussion, PlateauMaximumBetweenBorders) {
  EXPECT_THAT(discuss(std::vector<float>{1, 3, 3, 3, 1}),
              testing::ElementsAre(Point(border, 0, 1, 0u), Point(maximum, 2, 3, 2u), Point(border, 4, 1, 4u)));
}

TEST(CurveDiscussion, MaximumIsTheParabolaVertex) {
  EXPECT_THAT(discuss(std::vector<double>{1, 4, 2}),
              testing::ElementsAre(Point(border, 0, 1, 0u), Point(maximum, 1.1, 4.025, 1u), Point(border, 2, 2, 2u)));
}

TEST(CurveDiscussion, MinimaAndMaximaForEveryValueType) {
  // Parabola through (1,5), (2,1), (3,3): a = 3, b = -13, c = 15: vertex at 13/6.
  std::vector<P> const expected = {P{border, 0, 2, 0}, P{maximum, 0, 0, 1}, P{minimum, 13.0 / 6, 15 - 169.0 / 12, 2},
                                   P{border, 3, 3, 3}};
  auto const fromInt = discuss(std::vector<int>{2, 5, 1, 3});
  auto const fromFloat = discuss(std::vector<float>{2, 5, 1, 3});
  ASSERT_EQ(fromInt.size(), 4u);
  // The inputs are small whole numbers that float holds exactly, so both value types must give
  // equal points without a tolerance.
  EXPECT_EQ(fromInt, fromFloat);
  EXPECT_EQ(fromInt[1].kind, maximum);
  EXPECT_THAT(fromInt[2], Point(minimum, 13.0 / 6, 15 - 169.0 / 12, 2u));
}

TEST(CurveDiscussion, MonotonicShortAndEmptyCurves) {
  EXPECT_THAT(discuss(std::vector<float>{1, 2, 3, 4}),
              testing::ElementsAre(Point(border, 0, 1, 0u), Point(border, 3, 4, 3u)));
  EXPECT_THAT(discuss(std::vector<float>{5, 1}),
              testing::ElementsAre(Point(border, 0, 5, 0u), Point(border, 1, 1, 1u)));
  // A single sample is both the first and the last point, so it is reported as a border twice.
  EXPECT_THAT(discuss(std::vector<float>{7}),
              testing::ElementsAre(Point(border, 0, 7, 0u), Point(border, 0, 7, 0u)));
  // The run collapses to one point for the extremum search, yet the borders still carry the outer
  // positions 0 and 2 and not the centre 1.
  EXPECT_THAT(discuss(std::vector<float>{2, 2, 2}),
              testing::ElementsAre(Point(border, 0, 2, 0u), Point(border, 2, 2, 2u)));
  EXPECT_TRUE(discuss(std::vector<float>{}).empty());
  float const nan = std::numeric_limits<float>::quiet_NaN();
  // Comparisons with NaN are false, so the middle sample must not add an extremum to the two
  // borders.
  EXPECT_EQ(discuss(std::vector<float>{1, nan, 1}).size(), 2u);
}

TEST(CurveDiscussion, LengthsMustMatch) {
  std::vector<P> out;
  try {
    curveDiscussion(positions(3), std::vector<float>{1, 2}, std::back_inserter(out));
    ADD_FAILURE() << "no error";
  } catch (std::invalid_argument const& e) {
    EXPECT_STREQ(e.what(), "size of x and y vector don't match");
  }
  // An empty x with a non-empty y must still throw; an early return for empty input may not come
  // before the length check.
  EXPECT_THROW(curveDiscussion(std::vector<double>{}, std::vector<float>{1}, std::back_inserter(out)),
               std::invalid_argument);
  // Neither failed call may have written a point before throwing.
  EXPECT_TRUE(out.empty());
}

TEST(InterpolateMaximum, EndsTwoPointsAndContradictingCurvature) {
  double x = -1, y = -1;
  // Position 1 is the last sample, so only its left neighbour is there: x = (0 * 1 + 1 * 3) / 4 =
  // 0.75 and y = (1 * 1 + 3 * 3) / 4 = 2.5.
  interpolate_maximum(std::vector<double>{0, 1}, std::vector<float>{1, 3}, 1, false, x, y);
  EXPECT_DOUBLE_EQ(x, 0.75);  // centroid weighted by |y|
  EXPECT_DOUBLE_EQ(y, 2.5);
  // At the left end the right neighbour is used: (0 * 4 + 1 * 2) / 6 = 1/3.
  interpolate_maximum(std::vector<double>{0, 1, 2}, std::vector<float>{4, 2, 1}, 0, false, x, y);
  EXPECT_DOUBLE_EQ(x, 1.0 / 3);
  // At the right end samples 1 and 2 count: (1 * 2 + 2 * 1) / 3 = 4/3.
  interpolate_maximum(std::vector<double>{0, 1, 2}, std::vector<float>{4, 2, 1}, 2, false, x, y);
  EXPECT_DOUBLE_EQ(x, 4.0 / 3);
  // Convex around position 1 but asked for a maximum: the sample itself.
  interpolate_maximum(std::vector<double>{0, 1, 2}, std::vector<float>{4, 2, 3}, 1, false, x, y);
  EXPECT_EQ(x, 1.0);
  EXPECT_EQ(y, 2.0);
  // Collinear neighbours: the centroid of the sample and its left neighbour.
  interpolate_maximum(std::vector<double>{0, 1, 2}, std::vector<float>{1, 2, 3}, 1, false, x, y);
  EXPECT_DOUBLE_EQ(x, 2.0 / 3);
}

TEST(CharacterizeSaturationPlateau, FindsTheOutermostEqualNeighbours) {
  std::vector<double> const x{10, 20, 30};
  std::vector<float> const y{5, 5, 2};
  double centre = 0;
  // The start value 9 is no valid index here, so the checks below show that both ends were really
  // written.
  std::size_t first = 9, last = 9;
  EXPECT_TRUE(characterizeSaturationPlateau(x, y, 1, centre, first, last));
  EXPECT_EQ(first, 0u);
  EXPECT_EQ(last, 1u);
  EXPECT_EQ(centre, 15.0);
  EXPECT_FALSE(characterizeSaturationPlateau(x, y, 2, centre, first, last));
  // Empty x gives false even though y has three values and 7 is out of range, so this test has to
  // come before the two argument checks that throw.
  EXPECT_FALSE(characterizeSaturationPlateau(std::vector<double>{}, y, 7, centre, first, last));
  struct Case {
    std::vector<double> x;
    std::size_t i;
    char const* error;
  };
  Case const cases[] = {{{1, 2}, 0, "x.size() != y.size()"}, {{1, 2, 3}, 3, "i_poi >= x.size()"}};
  for (auto const& c : cases) {
    try {
      characterizeSaturationPlateau(c.x, y, c.i, centre, first, last);
      ADD_FAILURE() << c.error;
    } catch (std::invalid_argument const& e) {
      EXPECT_STREQ(e.what(), c.error);
    }
  }
}

TEST(LinearInterpolationCentroid, EqualXIsRefused) {
  double xc = 0, yc = 0;
  try {
    // The arguments are x0, x1, y0, y1; here both x are 1.
    details::linear_interpolation_centroid(1, 1, 2, 3, xc, yc);
    ADD_FAILURE() << "no error";
  } catch (std::invalid_argument const& e) {
    EXPECT_STREQ(e.what(), "points.get_x0() must not be points.get_x1()");
  }
}

TEST(Median, MiddleValueOrMeanOfTheTwoMiddleValues) {
  struct Case {
    std::vector<double> values;
    double median;
  };
  Case const cases[] = {{{3, 1, 2}, 2}, {{4, 1, 3, 2}, 2.5}, {{}, 0}, {{7}, 7}, {{5, 5, 1, 9}, 5}};
  // Each case is copied because the cases are const and the copy gives median iterators through
  // which it may reorder the values. For 5 5 1 9 the sorted middle pair is 5 and 5, and an empty
  // range gives 0.
  for (auto c : cases) EXPECT_EQ(qarn::math::median(c.values.begin(), c.values.end()), c.median);
}

TEST(LenOutOfRange, Text) {
  // The function returns the exception instead of throwing it, so its text can be read from the
  // temporary within this expression.
  EXPECT_STREQ(qarn::iterators::details::create_len_out_of_range(5, 7).what(),
               "Argument length differs from reference length: 5 != 7");
}


// Integer profiles on an index range starting at x0, as the mobilogram analysis hands them in.
std::vector<P> discussInt(std::vector<int> const& y, double x0, bool extremaOnly, bool withBorders) {
  std::vector<double> x(y.size());
  std::iota(x.begin(), x.end(), x0);
  std::vector<P> out;
  // The two flags follow the output iterator: the first suppresses zero crossings, the second adds
  // the first and last sample as borders.
  curveDiscussion(x, y, std::back_inserter(out), extremaOnly, withBorders);
  return out;
}

constexpr auto up = kindOfCharacteristicPoint::positiveZeroCrossing;
constexpr auto down = kindOfCharacteristicPoint::negativeZeroCrossing;

TEST(CurveDiscussion, IntegerProfilesWithAndWithoutBorders) {
  EXPECT_THAT(discussInt({0, 0, 5, 9, 5, 0, 0}, 0, true, true),
              testing::ElementsAre(Point(border, 0, 0, 0u), Point(maximum, 3, 9, 3u), Point(border, 6, 0, 6u)));
  // The x of an entry is its index plus x0; the source index stays the index.
  EXPECT_THAT(discussInt({0, 0, 5, 9, 5, 0, 0}, 100, true, false), testing::ElementsAre(Point(maximum, 103, 9, 3u)));
  // 4 1 4: one minimum whose vertex value is 1.
  EXPECT_THAT(discussInt({4, 1, 4}, 0, true, true),
              testing::ElementsAre(Point(border, 0, 4, 0u), Point(minimum, 1, 1, 1u), Point(border, 2, 4, 2u)));
  // A run 7 7 7 is one point at the run's middle index.
  EXPECT_THAT(discussInt({1, 7, 7, 7, 1}, 0, true, false), testing::ElementsAre(Point(maximum, 2, 7, 2u)));
  // All values equal: only the borders, also for one value.
  EXPECT_THAT(discussInt({3, 3, 3}, 0, true, true),
              testing::ElementsAre(Point(border, 0, 3, 0u), Point(border, 2, 3, 2u)));
}

TEST(CurveDiscussion, ZeroCrossingsOfASignedProfile) {
  // -2 4 -4 2: up between 0 and 1, maximum at 1, down after it, minimum at 2, up after it.
  auto const points = discussInt({-2, 4, -4, 2}, 0, false, false);
  ASSERT_EQ(points.size(), 5u);
  // The crossing sits at the |y|-weighted mean of the two positions: 0 + 4 / 6.
  EXPECT_THAT(points[0], Point(up, 4.0 / 6, 6, 0u));
  EXPECT_EQ(points[1].kind, maximum);
  // For a crossing the y field holds the slope and not a curve value: from 4 to -4 over one step
  // is -8. Equal magnitudes put it halfway, at 1.5.
  EXPECT_THAT(points[2], Point(down, 1.5, -8, 1u));
  EXPECT_EQ(points[3].kind, minimum);
  EXPECT_THAT(points[4], Point(up, 2.0 + 2.0 / 6, 6, 2u));
  // A zero between a negative and a positive value is the crossing itself, slope over both steps.
  EXPECT_THAT(discussInt({-3, 0, 5}, 10, false, false), testing::ElementsAre(Point(up, 11, 4, 1u)));
  EXPECT_THAT(discussInt({3, 0, -5}, 0, false, true),
              testing::ElementsAre(Point(border, 0, 3, 0u), Point(down, 1, -4, 1u), Point(border, 2, -5, 2u)));
  // Without sign changes only the extrema come out.
  EXPECT_THAT(discussInt({1, 5, 1}, 0, false, false), testing::ElementsAre(Point(maximum, 1, 5, 1u)));
}

TEST(ZeroCrossing, OnlyTheMatchingDirectionAppends) {
  std::vector<double> const xs{0, 1};
  std::vector<int> const ys{-1, 3};
  // Maps reduced points to source indices. The crossing between entries 0 and 1 reports the index
  // of its left point, 0.
  std::vector<std::size_t> const idx{0, 4};
  std::vector<P> out;
  auto it = std::back_inserter(out);
  EXPECT_FALSE(details::negativeZeroCrossing(xs, ys, idx, 0, it));
  EXPECT_TRUE(details::positiveZeroCrossing(xs, ys, idx, 0, it));
  // Entry 1 is the last one, so the function must return false without reading past the end.
  EXPECT_FALSE(details::positiveZeroCrossing(xs, ys, idx, 1, it));  // no right neighbour
  EXPECT_THAT(out, testing::ElementsAre(Point(up, 0.75, 4, 0u)));
}

TEST(InterpolateMaximum, KeepParabolaTakesTheVertexOfAWrongCurvature) {
  double x = -1, y = -1;
  // Convex around 1, asked for a maximum: the sample without keepParabola, the vertex with it.
  interpolate_maximum(std::vector<double>{0, 1, 2}, std::vector<int>{4, 2, 4}, 1, false, false, x, y);
  EXPECT_EQ(x, 1.0);
  EXPECT_EQ(y, 2.0);
  interpolate_maximum(std::vector<double>{0, 1, 3}, std::vector<int>{4, 2, 8}, 1, false, true, x, y);
  // The parabola through (0, 4), (1, 2), (3, 8) has a = 5/3, b = -11/3, c = 4.
  double const a = 5.0 / 3, b = -11.0 / 3, c = 4.0;
  // The vertex lies at 11/10 = 1.1, away from the sample at 1, so returning the sample would fail
  // here.
  EXPECT_NEAR(x, -b / (2 * a), 1e-12);
  EXPECT_NEAR(y, c - b * b / (4 * a), 1e-12);
}

TEST(LinearInterpolationCentroid, WeightsByMagnitude) {
  double x = 0, y = 0;
  // The weights are |-1| = 1 and 3, so x = (1 * 1 + 3 * 3) / 4 = 2.5. The sign of y still counts
  // in the value: (1 * -1 + 3 * 3) / 4 = 2.
  details::linear_interpolation_centroid(1, 3, -1, 3, x, y);
  EXPECT_DOUBLE_EQ(x, 2.5);
  EXPECT_DOUBLE_EQ(y, 2.0);
}

}  // namespace
}  // namespace qarn::algorithm::utils
