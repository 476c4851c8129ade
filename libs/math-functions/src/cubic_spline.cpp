/*
 * Computes and evaluates interpolating cubic splines. xy_spline solves a tridiagonal system for
 * the second derivatives at the knots, and the xy_splint overloads combine these with knots and
 * values. The caller carries y2 from one step to the other, as the methods store nothing. Knots
 * must be strictly ascending, because interval widths are divisors and the bisection relies on the
 * order.
 */
#include <math-functions/cubic_spline.hpp>

#include <algorithm>
#include <cmath>

namespace qarn::math {

namespace {

constexpr double kTiny = 1e-10;

// Keeps a NaN from one step of the recurrences out of the next; infinities pass through unchanged.
double flushTiny(double v) { return (std::isnan(v) || std::fabs(v) < kTiny) ? 0.0 : v; }

bool usable(std::vector<double> const& x, std::vector<double> const& y, std::vector<double> const& y2) {
  return !x.empty() && x.size() == y.size() && x.size() == y2.size();
}

// Lower knot of the interval used for xv: the end intervals extend outward.
std::size_t bisect(std::vector<double> const& x, double xv) {
  std::size_t lo = 0;
  std::size_t hi = x.size() - 1;
  // Needs two knots or more, because callers read x[lo + 1]; they handle a single knot beforehand.
  // For x {0, 1, 2}, xv = 5 ends with lo = 1, the last interval.
  while (hi - lo > 1) {
    std::size_t const mid = (lo + hi) / 2;
    if (xv < x[mid]) {
      hi = mid;
    } else {
      lo = mid;
    }
  }
  return lo;
}

// The bisection's interval is still the right one for xv.
bool stillValid(std::vector<double> const& x, std::size_t lo, double xv) {
  // The open outer sides match bisect, so both pick the same interval. With fewer than two knots
  // this subtraction would wrap.
  std::size_t const last = x.size() - 2;
  return (lo == 0 || x[lo] <= xv) && (lo == last || xv < x[lo + 1]);
}

// Interval for xv, moving the previous one by one interval when possible.
std::size_t track(std::vector<double> const& x, std::size_t lo, bool have, double xv) {
  if (have) {
    // Neighbouring inputs mostly stay in the interval or cross one knot, which these tests settle
    // without a new bisection.
    if (stillValid(x, lo, xv)) return lo;
    if (lo + 1 <= x.size() - 2 && stillValid(x, lo + 1, xv)) return lo + 1;
    if (lo > 0 && stillValid(x, lo - 1, xv)) return lo - 1;
  }
  return bisect(x, xv);
}

double evaluate(std::vector<double> const& x, std::vector<double> const& y, std::vector<double> const& y2,
                std::size_t lo, double xv) {
  std::size_t const hi = lo + 1;
  double const h = x[hi] - x[lo];
  double const a = (x[hi] - xv) / h;
  double const b = (xv - x[lo]) / h;
  // a and b sum to 1. At a knot one of them is 1 and the other 0, the cubic terms vanish and the
  // tabulated value remains. Outside the interval the same cubic extrapolates: knots 1 and 2 with
  // values 3 and 5 and zero y2 give a = -1, b = 2 and 7 at xv = 3.
  return a * y[lo] + b * y[hi] + ((a * a * a - a) * y2[lo] + (b * b * b - b) * y2[hi]) * (h * h) / 6.0;
}

}  // namespace

int CubicSpline::xy_spline(std::vector<double> const& x, std::vector<double> const& y, double yp1, double ypn,
                           std::vector<double>& y2) const {
  std::size_t const n = x.size();
  if (n == 0 || y.size() != n) {
    y2.clear();
    return 0;
  }
  y2.assign(n, 0.0);
  // A single knot has no interval to work on; its second derivative stays 0.
  if (n == 1) return 1;
  std::vector<double> u(n, 0.0);
  // A slope above kNaturalEnd asks for a natural end, with second derivative 0. Any other yp1 is
  // imposed as the first derivative at x[0].
  if (yp1 > kNaturalEnd) {
    y2[0] = u[0] = 0.0;
  } else {
    y2[0] = -0.5;
    u[0] = (3.0 / (x[1] - x[0])) * ((y[1] - y[0]) / (x[1] - x[0]) - yp1);
  }
  // Forward elimination: until the back substitution, y2[i] holds the factor of y2[i + 1] and u[i]
  // the right-hand side.
  for (std::size_t i = 1; i + 1 < n; ++i) {
    double const sig = (x[i] - x[i - 1]) / (x[i + 1] - x[i - 1]);
    double const p = sig * y2[i - 1] + 2.0;
    y2[i] = (sig - 1.0) / p;
    u[i] = (y[i + 1] - y[i]) / (x[i + 1] - x[i]) - (y[i] - y[i - 1]) / (x[i] - x[i - 1]);
    u[i] = flushTiny((6.0 * u[i] / (x[i + 1] - x[i - 1]) - sig * u[i - 1]) / p);
  }
  // The right end's term is a separate scalar: u holds one entry per knot only.
  double qn = 0.0;
  double un = 0.0;
  if (!(ypn > kNaturalEnd)) {
    qn = 0.5;
    un = (3.0 / (x[n - 1] - x[n - 2])) * (ypn - (y[n - 1] - y[n - 2]) / (x[n - 1] - x[n - 2]));
  }
  y2[n - 1] = (un - qn * u[n - 2]) / (qn * y2[n - 2] + 1.0);
  // The test comes before the decrement, so k runs from n - 2 down to 0 without unsigned wrap; for
  // n = 3 it takes 1, then 0.
  for (std::size_t k = n - 1; k-- > 0;) y2[k] = flushTiny(y2[k] * y2[k + 1] + u[k]);
  return 1;
}

int CubicSpline::xy_splint(std::vector<double> const& x, std::vector<double> const& y, std::vector<double> const& y2,
                           double xv, double& yv) const {
  if (!usable(x, y, y2)) {
    yv = 0.0;
    return 0;
  }
  if (x.size() == 1) {
    yv = y[0];
    return 1;
  }
  yv = evaluate(x, y, y2, bisect(x, xv), xv);
  return 1;
}

int CubicSpline::xy_splint(std::vector<double> const& x, std::vector<double> const& y, std::vector<double> const& y2,
                           double xv, double* yv) const {
  return xy_splint(x, y, y2, xv, *yv);
}

void CubicSpline::xy_splint(std::vector<double> const& x, std::vector<double> const& y, std::vector<double> const& y2,
                            double const* xs, double* ys, std::size_t count) const {
  // With unusable input the caller's buffer is left as it was, whereas the vector overload fills
  // its output with zeros.
  if (!usable(x, y, y2)) return;
  if (x.size() == 1) {
    std::fill(ys, ys + count, y[0]);
    return;
  }
  std::size_t lo = 0;
  bool have = false;
  double c0 = 0, c1 = 0, c2 = 0, c3 = 0;
  for (std::size_t i = 0; i < count; ++i) {
    double const xv = xs[i];
    std::size_t const k = track(x, lo, have, xv);
    // Coefficients are rebuilt just when the interval changes; in between, a point costs one cubic
    // in Horner form.
    if (!have || k != lo) {
      lo = k;
      have = true;
      std::size_t const hi = lo + 1;
      double const u = 1.0 / (x[hi] - x[lo]);
      double const t = x[lo] * u;
      double const v = x[hi] * u;
      double const h = x[hi] - x[lo];
      double const H = h * h / 6.0;
      // Expands the formula of evaluate in powers of xv, using a = v - u * xv and b = u * xv - t.
      // Knots 0 and 1 with values 1 and 3 and zero y2 give c1 = 2 and c0 = 1. Rounding may differ
      // slightly from evaluate.
      c3 = (y2[hi] - y2[lo]) * u / 6.0;
      c2 = (v * y2[lo] - t * y2[hi]) / 2.0;
      c1 = ((3 * t * t * y2[hi] - 3 * v * v * y2[lo] - y2[hi] + y2[lo]) * H + (y[hi] - y[lo])) * u;
      c0 = ((t - t * t * t) * y2[hi] + (v * v * v - v) * y2[lo]) * H + (y[lo] * v - y[hi] * t);
    }
    ys[i] = ((c3 * xv + c2) * xv + c1) * xv + c0;
  }
}

int CubicSpline::xy_splint(std::vector<double> const& x, std::vector<double> const& y, std::vector<double> const& y2,
                           std::vector<double> const& xs, std::vector<double>& ys) const {
  ys.resize(xs.size());
  if (xs.empty() || !usable(x, y, y2)) {
    std::fill(ys.begin(), ys.end(), 0.0);
    return 0;
  }
  if (x.size() == 1) {
    std::fill(ys.begin(), ys.end(), y[0]);
    return 1;
  }
  std::size_t lo = 0;
  bool have = false;
  for (std::size_t i = 0; i < xs.size(); ++i) {
    lo = track(x, lo, have, xs[i]);
    have = true;
    // Uses the scalar overload's formula, so both forms agree on the result.
    ys[i] = evaluate(x, y, y2, lo, xs[i]);
  }
  return 1;
}

}  // namespace qarn::math
