/*
 * Turns a mass tolerance into an absolute half width at a given mass; units without such a
 * conversion throw.
 */
#include <lcms-calibration/mass_tolerance.hpp>

#include <qarn/diag/throw.hpp>

#include <stdexcept>

namespace qarn::algorithm {

double absoluteToleranceForMass(MassTolerance<double> const& tolerance, double mass) {
  switch (tolerance.unit) {
    case MassToleranceUnit::ppm:
      // 10 ppm at mass 500 gives 0.005.
      return tolerance.value * mass * 1e-6;
    case MassToleranceUnit::Da:
      return tolerance.value;
    default:
      break;
  }
  QARN_THROW(std::runtime_error(
      "absoluteToleranceForMass: tolerance unit doesn't allow transformation to absolute Tolerance. Unit: " +
      MassToleranceUnit::toString(tolerance.unit)));
}

}  // namespace qarn::algorithm
