/*
 * Judges a mobility transformation against calibrants of known 1/K0. Scan numbers are first
 * converted to 1/K0 by the transformation, then compared with the references as relative errors,
 * and these are condensed into one bias-corrected standard deviation. The score takes that
 * deviation as a plain number together with a tolerance, so it needs no transformation. Nothing is
 * kept between calls.
 */
#include <tims-calibration/calibration_quality.hpp>

#include <tims-calibration/transformators.hpp>

#include <qarn/diag/throw.hpp>

#include <cmath>
#include <stdexcept>
#include <string>

namespace qarn::calibration::tims {

namespace {

void checkReference(double reference) {
  if (reference <= 0) QARN_THROW(std::invalid_argument("Reference 1/K0 must be strictly positive."));
}

/// std::tgamma reports overflow by returning infinity; the bias factor needs a finite value.
double checkedGamma(double x, std::size_t n) {
  double const g = std::tgamma(x);
  if (std::isinf(g)) {
    QARN_THROW(std::overflow_error("calcStdDevOok0: the gamma function of the bias factor overflows for " +
                                   std::to_string(n) + " values."));
  }
  return g;
}

}  // namespace

double calcRelativeOneOverK0Error(double reference, double value) {
  checkReference(reference);
  return (value - reference) / reference;
}

double calcRelativeOneOverK0Error(ITransformator const& transformator, double reference, double scanNumber) {
  double const value = transformator.scanNumberToOneOverK0(scanNumber);
  return calcRelativeOneOverK0Error(reference, value);
}

std::optional<double> calcStdDevOok0(ITransformator const& transformator, std::vector<double> const& reference,
                                     std::vector<double> const& measured) {
  if (reference.size() != measured.size()) QARN_THROW(std::invalid_argument("Vector sizes don't match."));
  // Tested before the ramp view is requested, so another strategy ends in this error and not in
  // the std::bad_cast of the view.
  if (transformator.getStrategy() != 2) QARN_THROW(std::runtime_error("Unsupported transformator strategy."));
  long long const degree = asLinearVoltageRampBased(transformator).getPolynomialDegree();
  std::size_t const n = reference.size();
  // Degree 1 has two fitted coefficients, so 2 points leave 0 degrees of freedom and give no
  // value, while 3 points leave 1. The signed type keeps short lists from wrapping around.
  long long const freedom = static_cast<long long>(n) - (degree + 1);
  if (freedom <= 0) return std::nullopt;

  double sum = 0;
  for (std::size_t i = 0; i < n; ++i) {
    checkReference(reference[i]);
    double const e = (measured[i] - reference[i]) / reference[i];
    sum += e * e;
  }
  double const s = std::sqrt(sum / static_cast<double>(freedom));
  // Bias correction of the sample standard deviation, c4(n)^-1 = Gamma((n-1)/2) sqrt((n-1)/2) / Gamma(n/2),
  // with n the number of points.
  double const half = (static_cast<double>(n) - 1) / 2;
  // For n = 3, half is 1 and the factor is 1 * 1 / Gamma(1.5), about 1.128. From n = 344 on,
  // Gamma(n / 2) exceeds the double range and the call throws.
  return s * checkedGamma(half, n) * std::sqrt(half) / checkedGamma(static_cast<double>(n) / 2, n);
}

std::optional<double> calcStdDev(ITransformator const& transformator, std::vector<double> const& reference,
                                 std::vector<double> const& scanNumbers) {
  std::vector<double> measured;
  measured.reserve(scanNumbers.size());
  for (double s : scanNumbers) measured.push_back(transformator.scanNumberToOneOverK0(s));
  return calcStdDevOok0(transformator, reference, measured);
}

double scoreCalibration(double sigma, double tolerance) {
  if (sigma < 0 || tolerance <= 0) QARN_THROW(std::invalid_argument("Standard deviations must not be negative."));
  if (sigma == 0) return 1.0;
  // The probability that a normally distributed error with mean 0 stays within the tolerance on
  // either side: a tolerance equal to sigma gives about 0.683, twice sigma about 0.954.
  return std::erf(tolerance / (sigma * std::sqrt(2.0)));
}

}  // namespace qarn::calibration::tims
