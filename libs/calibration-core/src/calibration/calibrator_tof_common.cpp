/*
 * Guards the entry and the exit of a time-of-flight fit: it narrows the record and the mode to
 * usable objects, turns a fitted slope into the constant C1, and builds the transformation that is
 * then checked for monotonicity. Both routes to C1 pass through checkSlope before they divide.
 */
#include "calibration/calibrator_tof_common.hpp"

#include <calibration-core/calibration/calibration_helpers.hpp>
#include <calibration-core/factories/transformator_factories.hpp>
#include <calibration-core/utilities/tof_reciprocal.hpp>

#include <qarn/diag/throw.hpp>

#include <boost/pointer_cast.hpp>

#include <cmath>
#include <stdexcept>

namespace qarn::calibration::Calibration::detail {

// A const at namespace scope is normally local to its source file; the extern declaration in the
// header is what makes this one visible elsewhere.
char const* const kUnusableSlope =
    "Fit resulted in an unusable c1 coefficient: the fitted slope is zero, too small, too large or not a number.";

ICalibrationDataTOFPtr requireTofData(ICalibrationDataPtr const& data) {
  ICalibrationDataTOFPtr tof = boost::dynamic_pointer_cast<ICalibrationDataTOF>(data);
  // A null record also gives a null cast result, so this one test covers both refusals.
  if (!tof) QARN_THROW(std::invalid_argument("Expected ICalibrationDataTOF."));
  return tof;
}

ICalibrationMode const& requireMode(ICalibrationModePtr const& mode) {
  if (!mode) QARN_THROW(std::invalid_argument("Expected a calibration mode."));
  return *mode;
}

void checkSlope(double slope) {
  // A slope of (nearly) zero, or one that is not a number, would make C1 = 0 and an infinite A1:
  // a transformation that maps every flight time to one mass. No caller can use it.
  if (!(std::fabs(slope) > 1e-8) || !std::isfinite(slope)) QARN_THROW(std::runtime_error(kUnusableSlope));
  // Tested second, so -1e-9 is reported as unusable and -2 as negative.
  if (slope < 0) QARN_THROW(std::runtime_error("Fit resulted in negative c1 coefficient."));
}

double c1FromSlope(double slope) {
  checkSlope(slope);
  double const c1 = 1e12 / (slope * slope);
  // A slope of 1e200 passes checkSlope, but its square overflows to infinity and C1 becomes 0.
  if (!(c1 > 0) || !std::isfinite(c1)) QARN_THROW(std::runtime_error(kUnusableSlope));
  return c1;
}

double slopeToC1(double c1, double fallbackA1, double fallbackC1) {
  checkSlope(c1);
  // This must follow checkSlope: without fallback constants an unfitted c1 and fallbackA1 are both
  // 0, and the comparison alone would return a C1 of 0.
  if (c1 == fallbackA1) return fallbackC1;
  // TransformC1ToTOFA1(k) / k of the time-of-flight utilities: 1e12 / k^2.
  double const constant = tofReciprocal(c1) / c1;
  if (!(constant > 0) || !std::isfinite(constant)) QARN_THROW(std::runtime_error(kUnusableSlope));
  return constant;
}

ICalibrationTransformatorPtr monotonicTransformation(ICalibrationConstantsFunctionalPtr const& functional,
                                                     ICalibrationConstantsPhysicalPtr const& physical,
                                                     std::vector<double> const& referenceMasses) {
  ICalibrationTransformatorPtr const transformation(createTransformator(functional, physical).release());
  return returnTrafoIfMonotonic(transformation, referenceMasses);
}

}  // namespace qarn::calibration::Calibration::detail
