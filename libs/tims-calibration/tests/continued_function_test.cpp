/*
 * Checks a wrapper that uses a function inside an interval and straight lines outside it, together
 * with its inverse. Each point is run forwards and backwards, for a falling and a rising function,
 * since the direction decides which y values belong to which line.
 */
#include <tims-calibration/linearly_continued_function.hpp>

#include "test_support.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>

namespace qarn::math {
namespace {

using calibration::tims::test::thrownMessage;

/// g(x) = 1 / x: falling, so both tangent lines fall too.
struct Reciprocal {
  double operator()(double x) const { return 1.0 / x; }
  double inverse(double y) const { return 1.0 / y; }
};

/// g(x) = x^2 on positive x: rising.
struct Square {
  double operator()(double x) const { return x * x; }
  double inverse(double y) const { return std::sqrt(y); }
};

TEST(LinearlyContinuedFunction, FallingFunctionAndItsInverse) {
  Reciprocal const g;
  // The slopes are the derivative -1 / x^2 at the ends 1 and 2.
  LinearlyContinuedFunction<Reciprocal> const f(g, 1.0, 2.0, -1.0, -0.25);
  EXPECT_EQ(f.y0(), 1.0);
  EXPECT_EQ(f.y1(), 0.5);
  struct Point {
    double x;
    double y;
  };
  // Left of 1: 1 - (x - 1); right of 2: 0.5 - 0.25 (x - 2); inside: 1 / x.
  Point const points[] = {{-3.0, 5.0},  {0.5, 1.5}, {1.0, 1.0}, {1.25, 0.8},
                          {1.6, 0.625}, {2.0, 0.5}, {4.0, 0.0}, {6.0, -0.5}};
  // At x = 6 the right line gives 0.5 - 0.25 * 4 = -0.5. The inverse of y = 0 must come from that
  // line too, as 1 / y has no finite value there.
  for (Point const p : points) {
    EXPECT_DOUBLE_EQ(f(p.x), p.y) << p.x;
    EXPECT_DOUBLE_EQ(f.inverse(p.y), p.x) << p.y;
  }
}

TEST(LinearlyContinuedFunction, RisingFunctionAndItsInverse) {
  Square const g;
  // The slopes are 2x at 1 and 3, so x = 4 gives 9 + 6 * 1 = 15.
  LinearlyContinuedFunction<Square> const f(g, 1.0, 3.0, 2.0, 6.0);
  struct Point {
    double x;
    double y;
  };
  Point const points[] = {{-1.0, -3.0}, {1.0, 1.0}, {2.0, 4.0}, {3.0, 9.0}, {4.0, 15.0}};
  for (Point const p : points) {
    EXPECT_DOUBLE_EQ(f(p.x), p.y) << p.x;
    EXPECT_DOUBLE_EQ(f.inverse(p.y), p.x) << p.y;
  }
}

TEST(LinearlyContinuedFunction, SlopesMustShareTheirSign) {
  Square const g;
  struct Slopes {
    double s0;
    double s1;
  };
  // In the last pair both slopes are positive, but their product of 1e-400 underflows to 0 in a
  // double, and the pair is refused.
  for (Slopes s : {Slopes{0, 1}, Slopes{1, 0}, Slopes{-1, 1}, Slopes{1, -1}, Slopes{1e-200, 1e-200}}) {
    EXPECT_EQ(thrownMessage<std::invalid_argument>([&] { LinearlyContinuedFunction<Square>(g, 1, 3, s.s0, s.s1); }),
              "slopes must be non-zero and have same sign.")
        << s.s0 << " " << s.s1;
  }
}

}  // namespace
}  // namespace qarn::math
