/*
 * Finds the mass shift for which a polynomial in sqrt(m + d) fits the flight times best.
 * CDMFitFunctor solves the polynomial for one trial shift and returns the weighted scatter;
 * CalibrateDMCommon estimates a start value, minimises that scatter within a range around it and
 * leaves the final coefficients in the functor. The quadratic and cubic entry points copy them out
 * after success, so a false result leaves their arguments unchanged.
 */
#include "calibration/cdm_fit_functor.hpp"
#include "calibration/tof_tof2_calibration_core.hpp"

#include <calibration-core/utilities/sqrt_vector.hpp>

#include <math-base/find_minimum_in_range.hpp>
#include <math-base/range.hpp>
#include <stats-models/poly_fit_advanced.hpp>

#include <qarn/diag/throw.hpp>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <stdexcept>

namespace qarn::calibration::tof {

namespace detail {

void CDMFitFunctor::set(std::vector<double> const& masses, std::vector<double> const& times,
                        std::vector<double> const& weights, int degree) {
  masses_ = masses;
  times_ = times;
  weights_ = weights;
  degree_ = degree;
  coefficients_.assign(static_cast<std::size_t>(degree) + 1, 0.0);
}

double CDMFitFunctor::operator()(double d) {
  std::size_t const n = masses_.size();
  if (times_.size() != n || weights_.size() != n) QARN_THROW(std::domain_error("CDMFitFunctor::operator()"));
  double sumWeights = 0.0;
  for (double const w : weights_) sumWeights += w;
  // Guards the division at the end; with weights of 1 and residuals of 3 and 4 the result is
  // sqrt(25 / 2), about 3.54.
  if (sumWeights == 0.0) QARN_THROW(std::logic_error("Sum of weights is zero."));

  std::vector<double> const x = calibration::detail::sqrtVector(masses_, d);
  math::PolyFitAdvanced fitter;
  fitter.Set_Data(x, times_, static_cast<std::uint32_t>(degree_));
  fitter.Set_Weights(weights_);
  std::vector<double> coefficients;
  if (fitter.EvalCoefficients(coefficients) != math::PolyFitAdvanced::kSuccess) {
    QARN_THROW(std::runtime_error("cPoly.EvalCoefficients() failed."));
  }

  double spread = 0.0;
  for (std::size_t i = 0; i < n; ++i) {
    // The polynomial itself at every point (Horner), whatever the order of the points.
    double p = 0.0;
    for (std::size_t k = coefficients.size(); k-- > 0;) p = p * x[i] + coefficients[k];
    double const r = p - times_[i];
    spread += weights_[i] * r * r;
  }
  // Each evaluation replaces the stored coefficients, so they belong to the latest shift tried,
  // not to the best one.
  coefficients_ = std::move(coefficients);
  return std::sqrt(spread / sumWeights);
}

bool CalibrateDMCommon(CDMFitFunctor& functor, int degree, double tolerance, double& dm, std::vector<double> const& masses,
                       std::vector<double> const& times, std::vector<double> const& weights) {
  functor.set(masses, times, weights, degree);
  // A length mismatch is reported as false here; the functor itself would throw.
  if (times.size() != masses.size() || weights.size() != masses.size()) return false;

  // Start value: with t = c0 + k sqrt(m + d) ~ c0 + k sqrt(m) + k d / (2 sqrt(m)), the product
  // t sqrt(m) is the parabola (k d / 2) + c0 sqrt(m) + k m in sqrt(m), so d ~ 2 a0 / a2.
  std::vector<double> const x = calibration::detail::sqrtVector(masses, 0.0);
  std::vector<double> y(x.size());
  for (std::size_t i = 0; i < x.size(); ++i) y[i] = times[i] * x[i];
  math::PolyFitAdvanced start;
  start.Set_Data(x, y, masses.size() > 4 ? 3 : 2);
  start.Set_Weights(weights);
  std::vector<double> a;
  if (start.EvalCoefficients(a) != math::PolyFitAdvanced::kSuccess) return false;

  double const smallest = math::range(masses).first;
  double dm0 = 2 * a[0] / a[2];
  // 0 / 0: a start fit that found nothing (all weights zero, say) gives no start value either.
  if (std::isnan(dm0)) return false;
  // Limits the estimate to a tenth of the smallest mass: for a smallest mass of 100, an estimate
  // of 30 becomes 10.
  dm0 = std::min(std::max(dm0, -0.1 * smallest), 0.1 * smallest);

  double const s = 5 * std::fabs(dm0);
  // The lower bound never falls below -smallest, which keeps m + d from going negative under the
  // root. With dm0 = 10 and a smallest mass of 100 the range is -40 to 60; with dm0 = 0 it is -0.1
  // to 0.1.
  double const lo = std::max(-smallest, std::min(dm0 - s, -0.1));
  double const hi = std::max(-smallest, std::max(dm0 + s, 0.1));

  CDMFitFunctor search = functor;
  double best = math::findMinimumInRange(lo, hi, [&search](double d) { return search(d); }, tolerance);
  // A minimum at the edge of the range is not taken as a real one, so the shift falls back to 0.
  // In the example above this applies beyond 59.4 or -39.6, and the next test also drops anything
  // beyond 30 in magnitude.
  if (best > 0.99 * hi || best < 0.99 * lo) best = 0.0;
  if (std::fabs(best) > 0.3 * smallest) best = 0.0;

  dm = best;
  // The search filled the coefficients of its own copy, and best may have been reset since, so the
  // functor is run once more to make its coefficients match dm.
  functor(dm);
  return true;
}

}  // namespace detail

bool CalibrateQuadraticDM(double& c0, double& c1, double& c2, double& dm, Vec const& masses, Vec const& t, Vec const& weights) {
  detail::CDMFitFunctor functor;
  if (!detail::CalibrateDMCommon(functor, 2, 1e-4, dm, masses, t, weights)) return false;
  std::vector<double> const& c = functor.coefficients();
  c0 = c[0];
  c1 = c[1];
  c2 = c[2];
  return true;
}

bool CalibrateCubicDM(double& c0, double& c1, double& c2, double& c3, double& dm, Vec const& masses, Vec const& t,
                      Vec const& weights) {
  detail::CDMFitFunctor functor;
  // The cubic search uses a much finer tolerance than the quadratic one, 1e-12 against 1e-4.
  // Degree 3 gives the four coefficients read below.
  if (!detail::CalibrateDMCommon(functor, 3, 1e-12, dm, masses, t, weights)) return false;
  std::vector<double> const& c = functor.coefficients();
  c0 = c[0];
  c1 = c[1];
  c2 = c[2];
  c3 = c[3];
  return true;
}

}  // namespace qarn::calibration::tof
