/*
 * Checks findZeroInRange on brackets with known zeros: accuracy, zeros at the ends, the iteration
 * limit, infinite function values and refused brackets. Most tests go through solve, which fixes
 * the limit at 1000 and can report the count used. The limit test calls the function directly and
 * records the points it evaluates.
 */
#include <math-base/find_zero_in_range.hpp>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

using qarn::math::findZeroInRange;

namespace {

double const kInf = std::numeric_limits<double>::infinity();
// 2^-50 is four times the double epsilon 2^-52, so results may be only a few representable values
// away from the root.
double const kRel = std::ldexp(1.0, -50);

double solve(double a, double b, std::function<double(double)> const& f, unsigned* iterations = nullptr) {
  return findZeroInRange<double>(a, b, f, 0.0, 1000, iterations);
}

}  // namespace

TEST(FindZeroInRange, EmptyOrReversedBracketThrowsPlainRuntimeError) {
  // The function has no zero in either bracket, but the bracket error must come first: b = 1.0
  // gives an empty one and b = 0.5 a reversed one.
  auto f = [](double x) { return x; };
  for (double b : {1.0, 0.5}) {
    try {
      findZeroInRange<double>(1.0, b, f, 0.0, 1000, nullptr);
      FAIL() << "no exception for b = " << b;
    } catch (std::runtime_error const& e) {
      EXPECT_EQ(std::string(e.what()), "findZeroInRange(): b <= a.");
    }
  }
}

TEST(FindZeroInRange, FindsZerosWithinTwoToTheMinus50Relative) {
  struct Case {
    char const* name;
    double a, b;
    std::function<double(double)> f;
    double root;
  };
  std::vector<Case> const cases{
      {"linear, rising", 0.0, 10.0, [](double x) { return x - 3.0; }, 3.0},
      {"linear, falling (positive at a)", 0.0, 5.0, [](double x) { return 1.0 - 0.25 * x; }, 4.0},
      {"cubic", 0.0, 2.0, [](double x) { return x * x * x - 2.0; }, std::cbrt(2.0)},
      {"exponential, steep", -5.0, 40.0, [](double x) { return std::exp(x) - 1e6; }, std::log(1e6)},
      {"flat near the root", 0.0, 3.0, [](double x) { return std::pow(x - 1.25, 5.0); }, 1.25},
      {"root at a large magnitude", 1e9, 1e12, [](double x) { return x - 123456789012.0; }, 123456789012.0},
  };
  for (Case const& c : cases) {
    unsigned used = 0;
    double const x = solve(c.a, c.b, c.f, &used);
    // The bound scales with the root: about 1.1e-4 for 123456789012, but 1.1e-15 for 1.25. In the
    // fifth-power case the function is only about 1.7e-75 at that distance, so a small function
    // value alone does not prove the accuracy.
    EXPECT_LE(std::fabs(x - c.root), kRel * std::fabs(c.root)) << c.name << ": " << x;
    EXPECT_LT(used, 1000u) << c.name;
  }
}

TEST(FindZeroInRange, ExactZeroAtAnEndIsReturned) {
  EXPECT_EQ(solve(2.0, 9.0, [](double x) { return x - 2.0; }), 2.0);
  EXPECT_EQ(solve(2.0, 9.0, [](double x) { return x - 9.0; }), 9.0);
}

TEST(FindZeroInRange, StopsAfterTheIterationLimitAtTheNewestPoint) {
  // Keeps the points in call order, so the last entry is the newest one.
  std::vector<double> evaluated;
  auto f = [&](double x) {
    evaluated.push_back(x);
    return std::pow(x - 1.25, 5.0);
  };
  unsigned used = 0;
  double const x = findZeroInRange<double>(0.0, 3.0, f, 0.0, 3, &used);
  EXPECT_EQ(used, 3u);
  ASSERT_EQ(evaluated.size(), 5u) << "two ends and three steps";
  EXPECT_EQ(x, evaluated.back());
}

TEST(FindZeroInRange, InfiniteValuesFallBackToBisection) {
  // Beyond 1e20 the function has no finite value (as a round-trip error where a conversion
  // overflows): interpolation against an infinite value must not poison the search with NaN.
  auto f = [](double x) { return x > 1e20 ? kInf : x - 7.0; };
  unsigned used = 0;
  // The upper end 1e30 already gives infinity, so the search starts with one infinite value.
  double const x = solve(1.0, 1e30, f, &used);
  EXPECT_NEAR(x, 7.0, 7.0 * kRel) << "after " << used << " evaluations";
  EXPECT_LT(used, 1000u);
}
