// The one-pass range of a list and Brent's minimiser: bounds, NaN placement, errors; minima of
// smooth and kinked functions, minima at the interval's ends, the iteration bound.

#include <math-base/find_minimum_in_range.hpp>
#include <math-base/range.hpp>

#include <qarn/diag/throw.hpp>

#include <boost/exception/get_error_info.hpp>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using qarn::math::findMinimumInRange;
using qarn::math::range;

double const kNaN = std::numeric_limits<double>::quiet_NaN();

TEST(Range, SmallestAndLargestInOnePass) {
  struct Case {
    char const* name;
    std::vector<double> values;
    double lo, hi;
  };
  // The unsorted case repeats both extremes, so duplicates must not disturb the result.
  std::vector<Case> const cases{
      {"one value", {3.5}, 3.5, 3.5},
      {"unsorted", {4, -2, 9, 0, 9, -2}, -2, 9},
      {"infinities", {1, -std::numeric_limits<double>::infinity(), std::numeric_limits<double>::infinity()},
       -std::numeric_limits<double>::infinity(), std::numeric_limits<double>::infinity()},
      {"NaN after the first is passed over", {5, kNaN, 1, 7}, 1, 7},
  };
  for (Case const& c : cases) {
    auto const [lo, hi] = range(c.values);
    EXPECT_EQ(lo, c.lo) << c.name;
    EXPECT_EQ(hi, c.hi) << c.name;
  }
  // A NaN in front compares with nothing, so callers see it in both bounds.
  auto const [lo, hi] = range(std::vector<double>{kNaN, 1, 2});
  // NaN is unequal to itself, so EXPECT_EQ could not check these bounds.
  EXPECT_TRUE(std::isnan(lo));
  EXPECT_TRUE(std::isnan(hi));
}

TEST(Range, EmptyListThrowsInvalidArgumentWithStackTrace) {
  try {
    range(std::vector<double>{});
    FAIL() << "no exception";
  } catch (std::invalid_argument const& e) {
    EXPECT_STREQ(e.what(), "qarn::math::range(): expected non-empty range.");
    // std::invalid_argument is unrelated to boost::exception, so this cross-cast succeeds only if
    // the thrown object derives from both. A plain throw of the standard type would give null
    // here.
    auto const* info = dynamic_cast<boost::exception const*>(&e);
    ASSERT_NE(info, nullptr);
    EXPECT_NE(boost::get_error_info<qarn::diag::StackTraceInfo>(*info), nullptr);
  }
}

TEST(FindMinimumInRange, FindsMinimaWithinTheTolerance) {
  struct Case {
    char const* name;
    double a, b;
    // A plain function pointer is enough because the lambdas below capture nothing.
    double (*f)(double);
    double expected;
    double tol;
  };
  // The allowed error differs by case. Near 1e6 neighbouring doubles are about 1.2e-10 apart, so
  // the tolerance 1e-10 passed below is finer than x can resolve there.
  std::vector<Case> const cases{
      {"parabola", -10, 10, [](double x) { return (x - 1.25) * (x - 1.25) + 3; }, 1.25, 1e-8},
      {"quartic (flat bottom)", -1, 3, [](double x) { return std::pow(x - 2.0, 4); }, 2.0, 1e-3},
      {"kink", -5, 5, [](double x) { return std::fabs(x + 0.7); }, -0.7, 1e-8},
      {"cosine, one minimum in range", 2, 4.5, [](double x) { return std::cos(x); }, M_PI, 1e-8},
      {"minimum at the lower end", 1, 4, [](double x) { return x; }, 1.0, 1e-6},
      {"minimum at the upper end", 1, 4, [](double x) { return -x; }, 4.0, 1e-6},
      {"shifted far from 0", 1e6, 1e6 + 10, [](double x) { return (x - 1e6 - 3) * (x - 1e6 - 3); }, 1e6 + 3, 1e-3},
  };
  for (Case const& c : cases) {
    double const x = findMinimumInRange(c.a, c.b, c.f, 1e-10);
    EXPECT_NEAR(x, c.expected, c.tol) << c.name;
    // EXPECT_NEAR alone would accept a point slightly outside the interval, which matters for the
    // two cases whose minimum lies at an end.
    EXPECT_GE(x, c.a) << c.name;
    EXPECT_LE(x, c.b) << c.name;
  }
}

TEST(FindMinimumInRange, StopsWithinTheGivenToleranceAndTheIterationBound) {
  // Captured by reference, so the count survives even if the function object is copied. It must be
  // reset before each search that is counted.
  int evaluations = 0;
  auto f = [&evaluations](double x) {
    ++evaluations;
    return std::fabs(x - 0.3);
  };
  double const coarse = findMinimumInRange(0.0, 1.0, f, 0.1);
  EXPECT_NEAR(coarse, 0.3, 0.1);
  int const coarseEvaluations = evaluations;

  evaluations = 0;
  findMinimumInRange(0.0, 1.0, f, 0.0);
  // A tolerance of 0 asks for as much precision as possible and so must cost more evaluations than
  // 0.1 did.
  EXPECT_GT(evaluations, coarseEvaluations);
  EXPECT_LE(evaluations, 101);  // one start value and at most 100 iterations

  evaluations = 0;
  findMinimumInRange(0.0, 1.0, f, 0.0, 5);
  // One start value plus five iterations. Equality also shows that the search does not converge
  // before the bound is reached.
  EXPECT_EQ(evaluations, 6);
}

TEST(FindMinimumInRange, RefusesNegativeToleranceAndEmptyIntervals) {
  auto f = [](double x) { return x * x; };
  struct Case {
    char const* name;
    double a, b, tol;
    char const* message;
  };
  // The NaN cases expect the same messages as the ordinary ones, although tol < 0 and b <= a are
  // both false for NaN. Directly written comparisons would therefore let NaN through.
  std::vector<Case> const cases{
      {"negative tolerance", 0, 1, -1e-9, "findMinimumInRange(): tol < 0."},
      {"NaN tolerance", 0, 1, kNaN, "findMinimumInRange(): tol < 0."},
      {"a == b", 1, 1, 0, "findMinimumInRange(): b <= a."},
      {"a > b", 2, 1, 0, "findMinimumInRange(): b <= a."},
      {"NaN bound", kNaN, 1, 0, "findMinimumInRange(): b <= a."},
  };
  for (Case const& c : cases) {
    try {
      findMinimumInRange(c.a, c.b, f, c.tol);
      // ADD_FAILURE records the failure and goes on to the remaining cases, where FAIL would leave
      // the test.
      ADD_FAILURE() << c.name << ": no exception";
    } catch (std::runtime_error const& e) {
      EXPECT_STREQ(e.what(), c.message) << c.name;
    }
  }
}

// The minimum of x on this interval is at 0, outside the throwing part, so the test relies on the
// search trying some point above 0.5 on its way. The exception must arrive with its own type.
TEST(FindMinimumInRange, ExceptionsOfTheFunctionPropagate) {
  auto f = [](double x) -> double {
    if (x > 0.5) throw std::domain_error("outside");
    return x;
  };
  EXPECT_THROW(findMinimumInRange(0.0, 1.0, f, 1e-6), std::domain_error);
}

}  // namespace
