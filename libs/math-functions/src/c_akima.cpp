/*
 * Interpolates tabulated data with a piecewise cubic whose slopes at the knots are blended from
 * local cubic fits. CalcAkimaDerivatives pads the data with three extrapolated knots per side and
 * reduces six slope estimates per knot to one entry of d. CalcInterpolation then takes the same x
 * and y with that d and evaluates the cubic of the interval holding the argument. Nothing is
 * stored between the two steps, so the caller must keep x, y and d matched. The divisions by knot
 * distances need strictly increasing x.
 */
#include <math-functions/c_akima.hpp>

#include <qarn/diag/throw.hpp>

#include <algorithm>
#include <array>
#include <cmath>
#include <stdexcept>
#include <string>

namespace qarn::math {

namespace {

[[noreturn]] void throwSizeMismatch(char const* what, std::size_t ny, std::size_t nx) {
  QARN_THROW(std::invalid_argument(std::string(what) + " failed because y.size() " + std::to_string(ny) +
                                   "!= x.size() " + std::to_string(nx)));
}

// The derivative vector must hold one entry per knot; a shorter one would be read out of bounds.
void checkDerivatives(std::size_t nd, std::size_t nx) {
  if (nd < nx) {
    QARN_THROW(std::invalid_argument("CalcInterpolation failed because d.size() " + std::to_string(nd) +
                                     "< x.size() " + std::to_string(nx)));
  }
}

// Interval [x_k, x_{k+1}] of xv for n >= 3: k + 1 is the first index from 1 with xv < x_{k+1};
// the last interval for xv = x_{n-1}.
std::size_t locate(std::vector<double> const& x, double xv) {
  // Starting at index 1 keeps k from going below 0. For x = {0, 1, 2, 3}, xv = 1 finds index 2 and
  // gives k = 1; xv = 3 finds the end, so k = 3 is cut to 2.
  auto it = std::upper_bound(x.begin() + 1, x.end(), xv);
  std::size_t k = static_cast<std::size_t>(it - x.begin()) - 1;
  return std::min(k, x.size() - 2);
}

// Follows the same half-open rule as locate, closed only at the last knot, so both choose the same
// interval for a knot shared by two.
bool inInterval(std::vector<double> const& x, std::size_t k, double xv) {
  std::size_t const n = x.size();
  if (!(x[k] <= xv)) return false;
  return xv < x[k + 1] || (k == n - 2 && xv == x[n - 1]);
}

// Value of the quadratic through (xs[i], ys[i]), i = 0..2, at t (Lagrange form).
double quadraticAt(double const* xs, double const* ys, double t) {
  double v = 0;
  for (int i = 0; i < 3; ++i) {
    double l = ys[i];
    for (int j = 0; j < 3; ++j) {
      if (j != i) l *= (t - xs[j]) / (xs[i] - xs[j]);
    }
    v += l;
  }
  return v;
}

}  // namespace

void CAkima::evaluateInterval(std::size_t k, double xv, double& yv, double& dyv, std::vector<double> const& x,
                              std::vector<double> const& y, std::vector<double> const& d, int constraint) const {
  // Cubic in t that matches both end values and both end slopes. With h = 2, y going from 0 to 2
  // and zero slopes, s = 1, c2 = 1.5 and c3 = -0.5, so t = 1 gives yv = 1 and dyv = 1.5.
  double const h = x[k + 1] - x[k];
  double const t = xv - x[k];
  double const s = (y[k + 1] - y[k]) / h;
  double const c2 = (3 * s - 2 * d[k] - d[k + 1]) / h;
  double const c3 = (d[k] + d[k + 1] - 2 * s) / (h * h);
  yv = y[k] + t * (d[k] + t * (c2 + t * c3));
  dyv = d[k] + t * (2 * c2 + 3 * c3 * t);
  // A positive constraint stops undershoot below the lower end value, a negative one overshoot
  // above the higher. The slope becomes 0 there because the clamped curve is flat.
  if (constraint > 0) {
    double const lo = std::min(y[k], y[k + 1]);
    if (yv < lo) {
      yv = lo;
      dyv = 0.0;
    }
  } else if (constraint < 0) {
    double const hi = std::max(y[k], y[k + 1]);
    if (yv > hi) {
      yv = hi;
      dyv = 0.0;
    }
  }
}

void CAkima::CalcInterpolation(double xv, double& yv, double& dyv, std::vector<double> const& x,
                               std::vector<double> const& y, std::vector<double> const& d, int constraint) const {
  if (x.size() != y.size()) throwSizeMismatch("CalcInterpolation", y.size(), x.size());
  std::size_t const n = x.size();
  // A single knot returns y[0] without reading d, so d may be empty then.
  checkDerivatives(d.size(), n == 1 ? 0 : n);
  if (n == 0) {
    yv = dyv = 0.0;
    return;
  }
  if (n == 1) {
    yv = y[0];
    dyv = 0.0;
    return;
  }
  // Two knots form one straight line that also continues beyond both ends, unlike the constant
  // continuation used for three or more.
  if (n == 2) {
    yv = y[0] + (xv - x[0]) * d[0];
    dyv = d[0];
    if (constraint > 0 && yv < std::min(y[0], y[1])) {
      yv = std::min(y[0], y[1]);
      dyv = 0.0;
    } else if (constraint < 0 && yv > std::max(y[0], y[1])) {
      yv = std::max(y[0], y[1]);
      dyv = 0.0;
    }
    return;
  }
  if (xv < x[0]) {
    yv = y[0];
    dyv = 0.0;
    return;
  }
  if (xv > x[n - 1]) {
    yv = y[n - 1];
    dyv = 0.0;
    return;
  }
  evaluateInterval(locate(x, xv), xv, yv, dyv, x, y, d, constraint);
}

void CAkima::CalcInterpolation(std::vector<double> const& xs, std::vector<double>& ys, std::vector<double>& dys,
                               std::vector<double> const& x, std::vector<double> const& y,
                               std::vector<double> const& d, int constraint) const {
  if (x.size() != y.size()) throwSizeMismatch("CalcInterpolation", y.size(), x.size());
  std::size_t const n = x.size();
  checkDerivatives(d.size(), n == 1 ? 0 : n);
  ys.resize(xs.size());
  dys.resize(xs.size());
  if (n < 3) {
    for (std::size_t i = 0; i < xs.size(); ++i) CalcInterpolation(xs[i], ys[i], dys[i], x, y, d, constraint);
    return;
  }
  // k carries over from the previous argument, so slowly moving input needs just a test of the
  // same or a neighbouring interval; larger jumps fall back to the binary search.
  std::size_t k = 0;
  bool haveInterval = false;
  for (std::size_t i = 0; i < xs.size(); ++i) {
    double const xv = xs[i];
    if (xv < x[0]) {
      ys[i] = y[0];
      dys[i] = 0.0;
      continue;
    }
    if (xv > x[n - 1]) {
      ys[i] = y[n - 1];
      dys[i] = 0.0;
      continue;
    }
    if (!haveInterval || !inInterval(x, k, xv)) {
      if (haveInterval && k + 2 < n && inInterval(x, k + 1, xv)) {
        ++k;
      } else if (haveInterval && k > 0 && inInterval(x, k - 1, xv)) {
        --k;
      } else {
        k = locate(x, xv);
      }
      haveInterval = true;
    }
    evaluateInterval(k, xv, ys[i], dys[i], x, y, d, constraint);
  }
}

// Needs n >= 3. Real knots move to index i + 3. Two ghost knots per side mirror the nearest ones
// about the end knot, and the third lies further out by the span of the three end knots. For x =
// {0, 1, 3} the left ghosts are -6, -3, -1; with y = {0, 1, 9} the quadratic gives them 36, 9, 1.
void CAkima::boundary_conditions(std::size_t n, std::vector<double>& X, std::vector<double>& Y,
                                 std::vector<double> const& x, std::vector<double> const& y) const {
  X.assign(n + 6, 0.0);
  Y.assign(n + 6, 0.0);
  for (std::size_t i = 0; i < n; ++i) {
    X[i + 3] = x[i];
    Y[i + 3] = y[i];
  }
  X[0] = 3 * x[0] - 2 * x[2];
  X[1] = 2 * x[0] - x[2];
  X[2] = 2 * x[0] - x[1];
  X[n + 3] = 2 * x[n - 1] - x[n - 2];
  X[n + 4] = 2 * x[n - 1] - x[n - 3];
  X[n + 5] = 3 * x[n - 1] - 2 * x[n - 3];
  for (std::size_t i = 0; i < 3; ++i) Y[i] = quadraticAt(&x[0], &y[0], X[i]);
  for (std::size_t i = n + 3; i < n + 6; ++i) Y[i] = quadraticAt(&x[n - 3], &y[n - 3], X[i]);
}

void CAkima::derivative_volatility(double& derivative, double& volatility, double x_a, double x_b, double x_c,
                                   double x_d, double y_a, double y_b, double y_c, double y_d) const {
  std::array<double, 4> const xs{x_a, x_b, x_c, x_d};
  std::array<double, 4> const ys{y_a, y_b, y_c, y_d};
  // Expand the Lagrange form into A x^3 + B x^2 + C x + D (D is not needed).
  double A = 0, B = 0, C = 0;
  for (int i = 0; i < 4; ++i) {
    double den = 1, sum = 0, pairs = 0;
    double others[3];
    int m = 0;
    for (int j = 0; j < 4; ++j) {
      if (j == i) continue;
      den *= xs[i] - xs[j];
      others[m++] = xs[j];
    }
    sum = others[0] + others[1] + others[2];
    pairs = others[0] * others[1] + others[0] * others[2] + others[1] * others[2];
    double const w = ys[i] / den;
    A += w;
    B -= w * sum;
    C += w * pairs;
  }
  derivative = 3 * A * x_a * x_a + 2 * B * x_a + C;
  double const xmin = std::min(std::min(x_a, x_b), std::min(x_c, x_d));
  double const xmax = std::max(std::max(x_a, x_b), std::max(x_c, x_d));
  // The second derivative of a cubic is linear, so its largest square over the stencil lies at one
  // of the two ends.
  double const s1 = 6 * A * xmin + 2 * B;
  double const s2 = 6 * A * xmax + 2 * B;
  volatility = std::max(s1 * s1, s2 * s2);
}

void CAkima::distance(double& out, double x_a, double x_b, double x_c, double x_d) const {
  out = (x_b - x_a) * (x_b - x_a) + (x_c - x_a) * (x_c - x_a) + (x_d - x_a) * (x_d - x_a);
}

void CAkima::CalcAkimaDerivatives(std::vector<double> const& x, std::vector<double> const& y,
                                  std::vector<double>& d) const {
  std::size_t const n = x.size();
  d.resize(n);
  if (n == 0) return;
  if (n == 1) {
    d[0] = 0.0;
    return;
  }
  if (y.size() != n) throwSizeMismatch("CalcAkimaDerivatives", y.size(), n);
  if (n == 2) {
    d[0] = d[1] = (y[1] - y[0]) / (x[1] - x[0]);
    return;
  }
  std::vector<double> X, Y;
  boundary_conditions(n, X, Y, x, y);
  // Six four-point stencils containing knot i, listed with i first (offsets from i).
  static constexpr int kStencils[6][3] = {{-1, -2, -3}, {-1, 1, -3}, {-1, 1, -2}, {-1, 1, 2}, {-1, 1, 3}, {1, 2, 3}};
  // Offsets reach 3 at most, which the ghosts cover even for the first and last knot.
  for (std::size_t i = 3; i < n + 3; ++i) {
    double g[6], v[6], s[6];
    double m = 0;
    for (int j = 0; j < 6; ++j) {
      auto at = [i](int offset) { return static_cast<std::size_t>(static_cast<std::ptrdiff_t>(i) + offset); };
      std::size_t const b = at(kStencils[j][0]);
      std::size_t const c = at(kStencils[j][1]);
      std::size_t const e = at(kStencils[j][2]);
      derivative_volatility(g[j], v[j], X[i], X[b], X[c], X[e], Y[i], Y[b], Y[c], Y[e]);
      distance(s[j], X[i], X[b], X[c], X[e]);
      // Keeps 1 / v finite where the fitted cubic is a straight line and v is 0.
      v[j] += 1e-200;
      m = std::max(m, 1.0 / v[j]);
    }
    double num = 0, den = 0;
    for (int j = 0; j < 6; ++j) {
      // Flat and compact stencils weigh most. The factor m cancels in num / den but keeps huge
      // reciprocals in range: v = 1e-200 makes m about 1e200 and w about 1 / s, while a stencil
      // with v = 4 hardly counts.
      double const w = (1.0 / v[j]) / (s[j] * m);
      num += w * g[j];
      den += w;
    }
    d[i - 3] = num / den;
  }
}

}  // namespace qarn::math
