/*
 * Does the arithmetic of the FTMS recalibration on plain numbers, with no knowledge of
 * transformators. One function fits all coefficients anew as a line or a parabola in 1/m; the
 * other two keep the model and only shift its constant term or scale its mass-dependent terms.
 * Results go out through the reference parameters, and the caller may use them only when the
 * function returns true.
 */
#include "calibration/icr_core.hpp"
#include "calibration/reference_span.hpp"

#include <stats-models/regression/linear.hpp>
#include <stats-models/regression/quadratic.hpp>

#include <qarn/diag/throw.hpp>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <stdexcept>

namespace qarn::calibration {

bool calibrateIcr(bool threeCoefficients, std::vector<double> const& measured, std::vector<double> const& referenceMasses,
                  double& alpha, double& beta, double& frequencyHigh, bool& tilt) {
  if (measured.size() != referenceMasses.size()) QARN_THROW(std::invalid_argument("Vectors must have same length."));
  std::vector<double> x(referenceMasses.size());
  // A reference mass of 0 is not rejected here; it becomes infinity and is caught by the finite
  // checks on the results.
  for (std::size_t i = 0; i < x.size(); ++i) x[i] = 1.0 / referenceMasses[i];
  std::vector<double> const& y = measured;

  if (threeCoefficients) {
    if (x.size() < 3) {
      QARN_THROW(std::out_of_range(
          "calibrateIcr: Not enough points selected to perform calibration. cal3 method requires at least 3 points."));
    }
    try {
      math::quadraticRegression(x, y, beta, frequencyHigh, alpha);
    } catch (std::runtime_error const&) {
      return false;  // ill-defined: the regression has set the three outputs to 0
    }
    tilt = false;
    // The outputs are already written at this point, so after false they can hold NaN or infinity.
    return std::isfinite(alpha) && std::isfinite(beta) && std::isfinite(frequencyHigh);
  }

  if (x.size() < 2) {
    QARN_THROW(std::out_of_range(
        "calibrateIcr: Not enough points selected to perform calibration. cal2 method requires at least 2 points."));
  }
  double c0 = 0.0;
  double c1 = 0.0;
  // The span test comes first, so the regression is skipped when the reference masses do not
  // differ enough to define a line.
  if (!detail::referenceMassesSpan(referenceMasses) || !math::centredLinearRegression(x, y, c0, c1)) {
    beta = 0.0;
    frequencyHigh = 0.0;
    return false;
  }
  beta = -c0;
  frequencyHigh = c1;
  alpha = 0.0;
  tilt = false;
  // A mass of 0 or a non-finite value gives NaN sums, which the regression does not report.
  return std::isfinite(beta) && std::isfinite(frequencyHigh);
}

bool recalibrateIcrRaw(std::vector<double> const& measured, std::vector<double> const& computedRaw, bool quadratic,
                       double /*alpha*/, double& beta) {
  std::size_t const n = std::min(measured.size(), computedRaw.size());
  if (n == 0) return false;
  double sum = 0.0;
  for (std::size_t i = 0; i < n; ++i) sum += measured[i] - computedRaw[i];
  // With measured values 101 and 103 against computed values of 100 each, delta is 2, and a beta
  // of 5 becomes 7 with the quadratic term or 3 without it.
  double const delta = sum / static_cast<double>(n);
  if (!std::isfinite(delta)) return false;
  // FTMS04 models have A0 = -beta, FTMS1356 models A0 = beta (also with a vanishing alpha): moving
  // A0 by +delta makes the model's frequencies follow the measured ones.
  beta = quadratic ? beta + delta : beta - delta;
  return true;
}

bool recalibrateIcrPpm(std::vector<double> const& /*measured*/, std::vector<double> const& computedMasses,
                       std::vector<double> const& referenceMasses, double& alpha, double& frequencyHigh) {
  std::size_t const n = std::min(computedMasses.size(), referenceMasses.size());
  if (n == 0) return false;
  double sum = 0.0;
  std::size_t count = 0;
  for (std::size_t i = 0; i < n; ++i) {
    // Leaves out zero, negative and NaN masses, which also protects the division. The mean is
    // taken over the pairs that remain.
    if (computedMasses[i] > 1e-10) {
      sum += (referenceMasses[i] - computedMasses[i]) / computedMasses[i];
      ++count;
    }
  }
  if (count == 0) return false;
  // A computed mass of 1000 with a reference of 1000.002 deviates by 2 ppm and gives a factor of
  // 1.000002.
  double const factor = (sum * 1e6 / static_cast<double>(count)) / 1e6 + 1.0;
  if (!std::isfinite(factor)) return false;
  alpha *= factor;
  frequencyHigh *= factor;
  return true;
}

}  // namespace qarn::calibration
