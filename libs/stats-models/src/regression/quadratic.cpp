/*
 * Two least-squares fits of y = c0 + c1 * x + c2 * x^2. The first solves the normal equations from
 * raw sums; the second shifts and scales x, calls the first, and converts the result back. Bad
 * input is reported by exceptions: invalid_argument for the lengths, runtime_error when the x
 * values do not define a parabola.
 */
#include <stats-models/regression/quadratic.hpp>

#include <qarn/diag/throw.hpp>
#include <qarn/logging/logger.hpp>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <stdexcept>

namespace qarn::math {

namespace {

/// Whether the list holds at least three different values (a NaN differs from everything).
bool threeDistinct(std::vector<double> const& x) {
  // Needs a non-empty list; both callers have already refused fewer than 3 points.
  double const a = x.front();
  std::size_t i = 1;
  while (i < x.size() && x[i] == a) ++i;
  if (i == x.size()) return false;
  double const b = x[i];
  for (; i < x.size(); ++i) {
    if (x[i] != a && x[i] != b) return true;
  }
  return false;
}

// Never returns, so the callers can divide right after their checks. The outputs are zeroed before
// the throw for callers that catch it.
[[noreturn]] void illDefined(double& c0, double& c1, double& c2) {
  c0 = 0.0;
  c1 = 0.0;
  c2 = 0.0;
  static logging::Logger log = logging::Logger::getLogger("qarn.math.regression");
  logging::LoggerStream(log, logging::Level::WARN) << "quadraticRegression: coefficients ill-defined.";
  QARN_THROW(std::runtime_error("quadraticRegression: coefficients ill-defined"));
}

}  // namespace

void quadraticRegression(std::vector<double> const& x, std::vector<double> const& y, double& c0, double& c1, double& c2) {
  if (x.size() != y.size()) QARN_THROW(std::invalid_argument("quadraticRegression: x.size() != y.size()"));
  if (x.size() < 3) {
    c0 = 0.0;
    c1 = 0.0;
    c2 = 0.0;
    QARN_THROW(std::invalid_argument("quadraticRegression: x.size() must be >= 3"));
  }

  // The parabola needs three different x. The determinants below are 0 exactly then, but rounding
  // can leave them a little off 0 (x = 1 / m, say), so the values are compared first.
  if (!threeDistinct(x)) illDefined(c0, c1, c2);

  double const n = static_cast<double>(x.size());
  double sx = 0.0, sy = 0.0, sxx = 0.0, sxxx = 0.0, sxxxx = 0.0, sxy = 0.0, sxxy = 0.0;
  for (std::size_t i = 0; i < x.size(); ++i) {
    double const xi = x[i];
    double const x2 = xi * xi;
    sx += xi;
    sy += y[i];
    sxx += x2;
    sxxx += x2 * xi;
    sxxxx += x2 * x2;
    sxy += xi * y[i];
    sxxy += x2 * y[i];
  }

  double const m = n * sxx - sx * sx;
  if (m == 0.0) illDefined(c0, c1, c2);
  double const h = n * sxxxx - sxx * sxx;
  double const g = (sxx * sx - n * sxxx) / m;
  double const f = n * sxxx - sxx * sx;
  double const mPrime = (n * sxy - sy * sx) / m;
  double const denominator = h + g * f;
  if (denominator == 0.0) illDefined(c0, c1, c2);

  // The linear term is eliminated first, so c2 comes first and c1 and c0 follow from it. For x =
  // 0, 1, 2 and y = 0, 1, 4: m = 6, g = -2, f = 12, mPrime = 2, denominator = 2, hence c2 = (51 -
  // 25 - 24) / 2 = 1, c1 = 0 and c0 = 0.
  c2 = (n * sxxy - sy * sxx - f * mPrime) / denominator;
  c1 = g * c2 + mPrime;
  c0 = (sy - sx * c1 - sxx * c2) / n;
}

void centredQuadraticRegression(std::vector<double> const& x, std::vector<double> const& y, double& c0, double& c1,
                                double& c2) {
  if (x.size() != y.size()) QARN_THROW(std::invalid_argument("quadraticRegression: x.size() != y.size()"));
  if (x.size() < 3) {
    c0 = 0.0;
    c1 = 0.0;
    c2 = 0.0;
    QARN_THROW(std::invalid_argument("quadraticRegression: x.size() must be >= 3"));
  }
  if (!threeDistinct(x)) illDefined(c0, c1, c2);
  double mean = 0.0;
  for (double const v : x) mean += v;
  mean /= static_cast<double>(x.size());
  double spread = 0.0;
  for (double const v : x) spread = std::max(spread, std::abs(v - mean));
  // A NaN in x makes the mean NaN, and std::max then keeps spread at 0.0, so such data ends here
  // as well.
  if (!(spread > 0.0) || !std::isfinite(spread)) illDefined(c0, c1, c2);
  std::vector<double> u(x.size());
  for (std::size_t i = 0; i < x.size(); ++i) u[i] = (x[i] - mean) / spread;
  double a = 0.0, b = 0.0, c = 0.0;
  quadraticRegression(u, y, a, b, c);
  // y = a + b u + c u^2 with u = (x - mean) / spread.
  double const s1 = b / spread;
  double const s2 = c / (spread * spread);
  // Expanding the square gives the terms in x. For x = 10, 11, 12 and y = x^2 the inner fit yields
  // 121, 22, 1 with mean 11 and spread 1, so c1 = 22 - 22 = 0 and c0 = 121 - 242 + 121 = 0.
  c2 = s2;
  c1 = s1 - 2.0 * s2 * mean;
  c0 = a - s1 * mean + s2 * mean * mean;
}

}  // namespace qarn::math
