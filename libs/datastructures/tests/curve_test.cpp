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
  EXPECT_EQ(fromInt, fromFloat);
  EXPECT_EQ(fromInt[1].kind, maximum);
  EXPECT_THAT(fromInt[2], Point(minimum, 13.0 / 6, 15 - 169.0 / 12, 2u));
}

TEST(CurveDiscussion, MonotonicShortAndEmptyCurves) {
  EXPECT_THAT(discuss(std::vector<float>{1, 2, 3, 4}),
              testing::ElementsAre(Point(border, 0, 1, 0u), Point(border, 3, 4, 3u)));
  EXPECT_THAT(discuss(std::vector<float>{5, 1}),
              testing::ElementsAre(Point(border, 0, 5, 0u), Point(border, 1, 1, 1u)));
  EXPECT_THAT(discuss(std::vector<float>{7}),
              testing::ElementsAre(Point(border, 0, 7, 0u), Point(border, 0, 7, 0u)));
  EXPECT_THAT(discuss(std::vector<float>{2, 2, 2}),
              testing::ElementsAre(Point(border, 0, 2, 0u), Point(border, 2, 2, 2u)));
  EXPECT_TRUE(discuss(std::vector<float>{}).empty());
  float const nan = std::numeric_limits<float>::quiet_NaN();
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
  EXPECT_THROW(curveDiscussion(std::vector<double>{}, std::vector<float>{1}, std::back_inserter(out)),
               std::invalid_argument);
  EXPECT_TRUE(out.empty());
}

TEST(InterpolateMaximum, EndsTwoPointsAndContradictingCurvature) {
  double x = -1, y = -1;
  interpolate_maximum(std::vector<double>{0, 1}, std::vector<float>{1, 3}, 1, false, x, y);
  EXPECT_DOUBLE_EQ(x, 0.75);  // centroid weighted by |y|
  EXPECT_DOUBLE_EQ(y, 2.5);
  interpolate_maximum(std::vector<double>{0, 1, 2}, std::vector<float>{4, 2, 1}, 0, false, x, y);
  EXPECT_DOUBLE_EQ(x, 1.0 / 3);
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
  std::size_t first = 9, last = 9;
  EXPECT_TRUE(characterizeSaturationPlateau(x, y, 1, centre, first, last));
  EXPECT_EQ(first, 0u);
  EXPECT_EQ(last, 1u);
  EXPECT_EQ(centre, 15.0);
  EXPECT_FALSE(characterizeSaturationPlateau(x, y, 2, centre, first, last));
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
  for (auto c : cases) EXPECT_EQ(qarn::math::median(c.values.begin(), c.values.end()), c.median);
}

TEST(LenOutOfRange, Text) {
  EXPECT_STREQ(qarn::iterators::details::create_len_out_of_range(5, 7).what(),
               "Argument length differs from reference length: 5 != 7");
}

}  // namespace
}  // namespace qarn::algorithm::utils
