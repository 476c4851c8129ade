/*
 * Blends the coefficients of two parent polynomials into those for a given parent mass, and finds
 * the argument range that both parents cover there. Each parent is first brought to that mass by
 * the square root of a mass ratio, the coefficients with one factor and the range with its
 * inverse. Both functions refuse parents that are not in ascending order of mass.
 */
#include "transformation/zelt/zelt2_interpolate_pirell_prototype.hpp"

#include <qarn/diag/throw.hpp>
#include <qarn/logging/logger.hpp>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <stdexcept>

namespace qarn::calibration::Transformation::detail {

namespace {

void requireAscending(double lowerParentMass, double upperParentMass) {
  // Equal masses have to be refused as well, since they would make the divisor of lambda zero.
  if (!(lowerParentMass < upperParentMass)) QARN_THROW(std::invalid_argument("Parent mass M2 must be greater than M1."));
}

}  // namespace

std::vector<double> interpolatePirellPrototype(std::vector<double> const& lowerCoefficients, double lowerParentMass,
                                               std::vector<double> const& upperCoefficients, double upperParentMass,
                                               double parentMass) {
  requireAscending(lowerParentMass, upperParentMass);
  double const sqrtLower = std::sqrt(lowerParentMass);
  // Parents at 400 and 900 and a target of 625 give (25 - 20) / (30 - 20) = 0.5. The value is not
  // limited to 0 to 1: a target of 1600 gives 2, which extrapolates with weights -1 and 2.
  double const lambda = (std::sqrt(parentMass) - sqrtLower) / (std::sqrt(upperParentMass) - sqrtLower);
  double const a = std::sqrt(lowerParentMass / parentMass);
  double const b = std::sqrt(upperParentMass / parentMass);
  std::size_t const n = std::max(lowerCoefficients.size(), upperCoefficients.size());
  std::vector<double> result(n);
  for (std::size_t j = 0; j < n; ++j) {
    double const lo = j < lowerCoefficients.size() ? lowerCoefficients[j] : 0.0;
    double const hi = j < upperCoefficients.size() ? upperCoefficients[j] : 0.0;
    double const power = static_cast<double>(j);
    // For the masses 400, 900 and 625, a is 0.8 and b is 1.2; linear coefficients 10 and 20 then
    // give 0.8 * 0.5 * 10 + 1.2 * 0.5 * 20 = 16. For j = 0 both powers are 1, so the constants are
    // blended by weight alone.
    result[j] = std::pow(a, power) * (1 - lambda) * lo + std::pow(b, power) * lambda * hi;
  }
  return result;
}

std::pair<double, double> interpolatePirellPrototypeMinMaxArg(ICalibrationPolynomialSimple const& lower,
                                                              ICalibrationPolynomialSimple const& upper, double parentMass) {
  double const lowerParentMass = lower.GetParentMass();
  double const upperParentMass = upper.GetParentMass();
  requireAscending(lowerParentMass, upperParentMass);
  // The inverse of the factor on the coefficients: a range of 10 to 40 at parent mass 400 becomes
  // 12.5 to 50 at 625.
  double const lowerScale = std::sqrt(parentMass / lowerParentMass);
  double const upperScale = std::sqrt(parentMass / upperParentMass);
  std::pair<double, double> const lowerRange{lower.GetMinArg() * lowerScale, lower.GetMaxArg() * lowerScale};
  std::pair<double, double> const upperRange{upper.GetMinArg() * upperScale, upper.GetMaxArg() * upperScale};
  std::pair<double, double> const common{std::max(lowerRange.first, upperRange.first),
                                         std::min(lowerRange.second, upperRange.second)};
  // Ranges that merely touch in one point count as having nothing in common.
  if (common.first < common.second) return common;
  static logging::Logger log = logging::Logger::getLogger("qarn.calibration_core.Zelt2Transformator");
  if (log.isEnabled(logging::Level::WARN)) {
    char mass[64];
    std::snprintf(mass, sizeof mass, "%e", lowerParentMass);
    log.doLog(logging::Level::WARN,
              std::string("Strange calibration. Can't determine a common w range during interpolation. Using that of the "
                          "first polynomial at M=") +
                  mass);
  }
  return lowerRange;
}

}  // namespace qarn::calibration::Transformation::detail
