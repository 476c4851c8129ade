/*
 * Decides whether calibrants can carry a fit and whether the model that came back matches them,
 * and throws through refuse when they fail. The distinct masses are counted after sorting; the
 * other two checks rest on leastSquares, once for its pivot ratio alone and once for a reference
 * solution the returned model is measured against. No state is kept between the checks. Abscissae
 * that leastSquares finds singular pass the last check unjudged, so the conditioning check has to
 * run as well.
 */
#include "calibration/fit_determinacy.hpp"

#include <qarn/diag/throw.hpp>

#include <algorithm>
#include <cmath>
#include <limits>
#include <sstream>
#include <stdexcept>
#include <utility>

namespace qarn::calibration::detail {

namespace {

/// The largest condition number of the scaled system: the relative error of a least-squares
/// solution grows as the condition number times the rounding unit, and beyond this the
/// coefficients are not known to a ppm.
constexpr double kMaximalConditionNumber = 1e-6 / std::numeric_limits<double>::epsilon();

double power(double x, unsigned i) {
  double p = 1.0;
  for (unsigned k = 0; k < i; ++k) p *= x;
  return p;
}

double evaluate(std::array<double, 4> const& c, double x) { return c[0] + x * (c[1] + x * (c[2] + x * c[3])); }

double slopeAt(std::array<double, 4> const& c, double x) { return c[1] + x * (2.0 * c[2] + x * 3.0 * c[3]); }

std::vector<double> unitWeights(std::size_t n) { return std::vector<double>(n, 1.0); }

/// The weighted rms relative mass error of the model at the calibrants, each residual scaled by
/// `scales`; NaN when the weights sum to zero.
double rmsError(std::array<double, 4> const& c, std::vector<double> const& x, std::vector<double> const& t,
                std::vector<double> const& w, std::vector<double> const& scales) {
  double sum = 0.0, weights = 0.0;
  for (std::size_t i = 0; i < x.size(); ++i) {
    double const e = (evaluate(c, x[i]) - t[i]) * scales[i];
    sum += w[i] * e * e;
    weights += w[i];
  }
  return std::sqrt(sum / weights);
}

[[noreturn]] void refuse(std::string const& prefix, std::string const& why, Refusal refusal) {
  if (refusal == Refusal::illDefined) {
    QARN_THROW(std::runtime_error(prefix + " Invalid calibration data: coefficients ill-defined: " + why));
  }
  QARN_THROW(std::invalid_argument(prefix + " Invalid calibration data: " + why));
}

}  // namespace

std::size_t FittedTerms::count() const {
  // The mass shift counts like a coefficient: a parabola with shift (polynomial 7) gives 4, a
  // cubic with shift 5.
  std::size_t n = massShift ? 1 : 0;
  for (unsigned i = 0; i < 4; ++i) n += (polynomial >> i) & 1u;
  return n;
}

std::size_t distinctMassCount(std::vector<double> masses, double relativeTolerance) {
  if (masses.empty()) return 0;
  std::sort(masses.begin(), masses.end());
  std::size_t groups = 1;
  for (std::size_t i = 1; i < masses.size(); ++i) {
    // Only neighbours are compared, so groups can grow wider than the tolerance: at 3e-6, the
    // masses 1000, 1000.002 and 1000.004 form one group, as each gap of 0.002 is below the reach
    // of 0.003.
    double const reach = relativeTolerance * std::max(std::fabs(masses[i]), std::fabs(masses[i - 1]));
    if (masses[i] - masses[i - 1] > reach) ++groups;
  }
  return groups;
}

double leastSquares(std::vector<double> const& x, std::vector<double> const& t, std::vector<double> const& weights,
                    unsigned polynomial, std::array<double, 4>& coefficients) {
  std::size_t const n = x.size();
  std::vector<unsigned> columns;
  for (unsigned i = 0; i < 4; ++i)
    if ((polynomial >> i) & 1u) columns.push_back(i);
  std::size_t const p = columns.size();
  // Without free polynomial terms, as in a fit of the mass shift alone, there is nothing to solve
  // and the ratio is that of a perfect system.
  if (p == 0) return 1.0;
  if (n < p) return std::numeric_limits<double>::infinity();

  // Rows scaled by the square roots of the weights, columns by their norms: a = [A | b].
  std::vector<double> a(n * (p + 1));
  auto at = [&](std::size_t r, std::size_t c) -> double& { return a[r * (p + 1) + c]; };
  for (std::size_t r = 0; r < n; ++r) {
    // A negative weight counts as zero, which drops the row instead of making the root NaN.
    double const s = std::sqrt(std::max(weights[r], 0.0));
    // Terms that are not freed move to the right-hand side at their given values: with polynomial
    // 6, the slope and quadratic term are fitted to t - c0.
    double held = t[r];
    for (unsigned i = 0; i < 4; ++i)
      if (!((polynomial >> i) & 1u)) held -= coefficients[i] * power(x[r], i);
    for (std::size_t c = 0; c < p; ++c) at(r, c) = s * power(x[r], columns[c]);
    at(r, p) = s * held;
  }
  std::vector<double> scale(p);
  // Powers of x differ widely in size (1, 50 and 2500 at x = 50). Unit columns make the pivot
  // ratio reflect the spread of the calibrants and not these magnitudes.
  for (std::size_t c = 0; c < p; ++c) {
    double norm = 0.0;
    for (std::size_t r = 0; r < n; ++r) norm += at(r, c) * at(r, c);
    scale[c] = std::sqrt(norm);
    // The negated comparison also catches a NaN norm. Coefficients are written only at the very
    // end, so an early return leaves them as they were.
    if (!(scale[c] > 0) || !std::isfinite(scale[c])) return std::numeric_limits<double>::infinity();
    for (std::size_t r = 0; r < n; ++r) at(r, c) /= scale[c];
  }

  // Householder QR with column pivoting.
  std::vector<std::size_t> order(p);
  for (std::size_t c = 0; c < p; ++c) order[c] = c;
  std::vector<double> diagonal(p);
  for (std::size_t k = 0; k < p; ++k) {
    // The norms are taken afresh over rows k and below, so the pivot is the column least explained
    // by those already used. This puts the weakest column last, which the ratio of first to last
    // diagonal relies on.
    std::size_t best = k;
    double bestNorm = -1.0;
    for (std::size_t c = k; c < p; ++c) {
      double norm = 0.0;
      for (std::size_t r = k; r < n; ++r) norm += at(r, c) * at(r, c);
      if (norm > bestNorm) {
        bestNorm = norm;
        best = c;
      }
    }
    if (best != k) {
      // Whole columns are swapped, including the finished rows above k, because those already hold
      // entries of R that back substitution reads.
      for (std::size_t r = 0; r < n; ++r) std::swap(at(r, k), at(r, best));
      std::swap(order[k], order[best]);
    }
    double const alpha = std::sqrt(bestNorm);
    if (!(alpha > 0) || !std::isfinite(alpha)) return std::numeric_limits<double>::infinity();
    // The sign opposite to the pivot makes the subtraction below add magnitudes, so no digits
    // cancel and vv stays above zero.
    double const rkk = at(k, k) > 0 ? -alpha : alpha;
    // v = column k below the diagonal minus rkk e_k; H = I - 2 v v^T / (v^T v).
    at(k, k) -= rkk;
    double vv = 0.0;
    for (std::size_t r = k; r < n; ++r) vv += at(r, k) * at(r, k);
    // The range includes column p, so the right-hand side becomes Q^T b along with the matrix.
    for (std::size_t c = k + 1; c <= p; ++c) {
      double dot = 0.0;
      for (std::size_t r = k; r < n; ++r) dot += at(r, k) * at(r, c);
      double const f = 2.0 * dot / vv;
      for (std::size_t r = k; r < n; ++r) at(r, c) -= f * at(r, k);
    }
    // Kept apart because the diagonal place in a now holds the first element of v.
    diagonal[k] = rkk;
  }
  double const ratio = std::fabs(diagonal[0]) / std::fabs(diagonal[p - 1]);
  if (!std::isfinite(ratio)) return std::numeric_limits<double>::infinity();

  // Back substitution of R y = Q^T b; the strictly upper part of R is in a.
  std::vector<double> y(p);
  for (std::size_t k = p; k-- > 0;) {
    double s = at(k, p);
    for (std::size_t c = k + 1; c < p; ++c) s -= at(k, c) * y[c];
    y[k] = s / diagonal[k];
  }
  // Undoes both scaling and pivoting: with polynomial 6 the columns are {1, 2}, and if order is
  // {1, 0}, y[0] is divided by scale[1] and becomes coefficient 2.
  for (std::size_t k = 0; k < p; ++k) coefficients[columns[order[k]]] = y[k] / scale[order[k]];
  return ratio;
}

void requireDistinctMasses(std::string const& prefix, int modeId, std::vector<double> const& masses,
                           FittedTerms const& terms, Refusal refusal) {
  std::size_t const needed = terms.count();
  // A single coefficient is determined by one mass, so repeated masses do no harm there.
  if (needed < 2) return;
  std::size_t const distinct = distinctMassCount(masses, kDistinctMassTolerance);
  if (distinct >= needed) return;
  std::ostringstream why;
  why << "calibration mode " << modeId << " fits " << needed << " coefficients, but the calibrants hold only " << distinct
      << (distinct == 1 ? " distinct reference mass" : " distinct reference masses") << " (masses within "
      << kDistinctMassTolerance * 1e6 << " ppm of one another count as one)";
  refuse(prefix, why.str(), refusal);
}

void requireWellConditioned(std::string const& prefix, int modeId, std::vector<double> const& x, FittedTerms const& terms,
                            Refusal refusal) {
  std::size_t const needed = terms.count();
  if (needed < 2) return;
  std::array<double, 4> unused{};
  // The ratio depends on the columns alone, so a zero right-hand side and unit weights serve, and
  // the solution is dropped. A fitted mass shift has no column here; it only raises the count in
  // the message.
  double const condition = leastSquares(x, std::vector<double>(x.size(), 0.0), unitWeights(x.size()), terms.polynomial, unused);
  // The limit is about 4.5e9; the infinite ratio of a singular system fails the comparison and is
  // refused too.
  if (condition < kMaximalConditionNumber) return;
  std::ostringstream why;
  why << "the calibrants spread too little to determine the " << needed << " coefficients of calibration mode " << modeId
      << " (condition number " << condition << ", at most " << kMaximalConditionNumber << ")";
  refuse(prefix, why.str(), refusal);
}

void requireFitsCalibrants(std::string const& prefix, int modeId, std::vector<double> const& x, std::vector<double> const& t,
                           std::vector<double> const& weights, unsigned polynomial, std::array<double, 4> const& returned,
                           ResidualScale scale, Refusal refusal) {
  if (x.empty() || polynomial == 0) return;
  // Starting from the returned model keeps the held coefficients equal in both, so only the free
  // ones can explain a difference.
  std::array<double, 4> best = returned;
  if (!std::isfinite(leastSquares(x, t, weights, polynomial, best))) return;  // requireDetermined judges that case

  std::vector<double> scales(x.size());
  for (std::size_t i = 0; i < x.size(); ++i) {
    // For t = 100 x at x = 50 the factor is 2 / 5000 = 4e-4, so a time residual of 0.01 counts as
    // 4 ppm. Both models are scaled with the slope of the reference fit, which keeps their errors
    // comparable.
    double const s = scale == ResidualScale::mass ? 1.0 / std::fabs(t[i]) : 2.0 / std::fabs(x[i] * slopeAt(best, x[i]));
    if (!std::isfinite(s)) return;  // a model without slope there; the monotonicity check refuses it
    scales[i] = s;
  }
  double const reached = rmsError(best, x, t, weights, scales);
  double const error = rmsError(returned, x, t, weights, scales);
  // The slack is 3 ppm: where the reference reaches 1 ppm, 3.5 ppm passes and 4.5 ppm is refused.
  // The negated form also refuses a NaN error, as from a NaN coefficient.
  if (!(error <= reached + kDistinctMassTolerance) && std::isfinite(reached)) {
    std::ostringstream why;
    why << "the model fitted in calibration mode " << modeId << " misses its calibrants by " << error * 1e6
        << " ppm (rms), where a least-squares fit of the same terms reaches " << reached * 1e6 << " ppm";
    refuse(prefix, why.str(), refusal);
  }
}

}  // namespace qarn::calibration::detail
