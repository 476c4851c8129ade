/*
 * Tests the root finder and the increasing interval built on it, using polynomials whose roots are
 * known. Coefficients are listed from the constant term upwards throughout. The helpers put roots
 * into a fixed order and turn coefficient lists into vigra polynomials, and the error tests
 * compare the exact messages.
 */
#include <math-base/monotonic_poly_range.hpp>
#include <math-base/polynomial_roots.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

using qarn::math::monotonicPolyRange;
using qarn::math::polynomialRoots;
using Roots = std::vector<std::complex<double>>;

namespace {

Roots sortedRoots(std::vector<double> const& c) {
  Roots r;
  polynomialRoots(c.size(), c.data(), r);
  // Complex numbers have no operator<, and the eigenvalue order is not fixed, so roots are ordered
  // by real part, then imaginary part. A conjugate pair shares its real part and thus comes out
  // with the negative imaginary part first.
  std::sort(r.begin(), r.end(), [](auto a, auto b) { return a.real() != b.real() ? a.real() < b.real() : a.imag() < b.imag(); });
  return r;
}

vigra::Polynomial<double> poly(std::vector<double> const& c) {
  // The constructor takes the order, one less than the number of coefficients. The list must not
  // be empty, or the subtraction would wrap around.
  vigra::Polynomial<double> p(static_cast<unsigned>(c.size() - 1));
  for (std::size_t i = 0; i < c.size(); ++i) p[static_cast<unsigned>(i)] = c[i];
  return p;
}

}  // namespace

TEST(PolynomialRoots, CompanionMatrixEigenvalues) {
  Roots r = sortedRoots({-2, 0, 1});
  ASSERT_EQ(r.size(), 2u);
  EXPECT_NEAR(r[0].real(), -std::sqrt(2.0), 1e-12);
  EXPECT_NEAR(r[1].real(), std::sqrt(2.0), 1e-12);
  // Exact comparison works because LAPACK reports a real eigenvalue with an imaginary part of
  // exactly 0.
  EXPECT_EQ(r[0].imag(), 0.0);
  r = sortedRoots({1, 0, 1});
  EXPECT_NEAR(std::abs(r[0] - std::complex<double>(0, -1)), 0, 1e-12);
  EXPECT_NEAR(std::abs(r[1] - std::complex<double>(0, 1)), 0, 1e-12);
  r = sortedRoots({-6, 11, -6, 1});  // (x-1)(x-2)(x-3)
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(r[static_cast<std::size_t>(i)].real(), i + 1, 1e-9);
}

TEST(PolynomialRoots, InputErrors) {
  // One recognisable root, passed to each failing call and compared at the end.
  Roots keep{{7, 7}};
  double one = 1;
  try {
    polynomialRoots(1, &one, keep);
    FAIL();
  } catch (std::out_of_range const& e) {
    EXPECT_STREQ(e.what(), "Too few coefficients.");
  }
  std::vector<double> zeroLead{1, 2, 0};
  try {
    polynomialRoots(3, zeroLead.data(), keep);
    FAIL();
  } catch (std::runtime_error const& e) {
    EXPECT_STREQ(e.what(), "Highest-order coefficient must not be zero.");
  }
  // The finiteness check comes before the leading-coefficient check.
  for (double bad : {std::nan(""), std::numeric_limits<double>::infinity()}) {
    // Breaks both rules at once, a non-finite constant term and a zero leading coefficient, so the
    // exception type shows which check ran first.
    std::vector<double> c{bad, 1, 0};
    try {
      polynomialRoots(3, c.data(), keep);
      FAIL();
    } catch (std::invalid_argument const& e) {
      EXPECT_STREQ(e.what(), "all polynomial coefficients must be finite numbers");
    }
  }
  EXPECT_EQ(keep, (Roots{{7, 7}})) << "roots unchanged on error";
}

TEST(MonotonicPolyRange, Ranges) {
  double const inf = std::numeric_limits<double>::infinity();
  struct Case {
    char const* name;
    std::vector<double> c;
    double x0, lower, upper;
  };
  // For x^3 - 3x the derivative 3x^2 - 3 has roots -1 and 1: from x0 = 2 the interval is (1, inf),
  // from x0 = -2 it is (-inf, -1). With leading zeros the derivative 2, 0, 0 shrinks to the
  // constant 2, so no roots are sought and both sides stay infinite.
  std::vector<Case> const cases{
      {"line", {0, 1}, 5, -inf, inf},
      {"cubic right branch", {0, -3, 0, 1}, 2, 1, inf},
      {"cubic left branch", {0, -3, 0, 1}, -2, -inf, -1},
      {"double root of f' bounds", {0, 0, 0, 1}, 1, 0, inf},
      {"complex roots of f'", {0, 1, 0, 1}, 3, -inf, inf},
      // f' = (x - 10.1)^2: the eigenvalue routine returns the double root as a complex pair
      // with imaginary parts of about 1e-7.
      {"numerically double root", {0, 10.1 * 10.1, -10.1, 1.0 / 3}, 12, 10.1, inf},
      {"numerically double root, left", {0, 10.1 * 10.1, -10.1, 1.0 / 3}, 0, -inf, 10.1},
      {"leading zeros dropped", {1, 2, 0, 0}, 0, -inf, inf},
  };
  for (auto const& c : cases) {
    auto const r = monotonicPolyRange(poly(c.c), c.x0);
    for (auto [got, want] : {std::pair{r.first, c.lower}, std::pair{r.second, c.upper}}) {
      // The difference of two equal infinities is NaN, so infinite bounds are compared for
      // equality instead of nearness.
      if (std::isinf(want)) {
        EXPECT_EQ(got, want) << c.name;
      } else {
        EXPECT_NEAR(got, want, 1e-6) << c.name;
      }
    }
  }
}

TEST(MonotonicPolyRange, NotIncreasingThrows) {
  // The slopes at 0 are -3, 0 and -1: a slope of exactly zero is refused like a negative one.
  for (auto const& c : std::vector<std::vector<double>>{{0, -3, 0, 1}, {5}, {1, -1}}) {
    try {
      monotonicPolyRange(poly(c), 0.0);
      FAIL();
    } catch (std::runtime_error const& e) {
      EXPECT_STREQ(e.what(), "Polynomial not strictly monotonously increasing at x0.");
    }
  }
}
