#pragma once

// What the two time-of-flight calibrators share: the data check of Calibrate, the conversion of a
// fitted slope into the constant C1, and the final step from constants to a checked transformation.

#include <calibration-core/calibration/i_calibration_data.hpp>
#include <calibration-core/calibration/i_calibration_mode.hpp>
#include <calibration-core/interfaces/constants/functional.hpp>
#include <calibration-core/interfaces/constants/physical.hpp>
#include <calibration-core/transformation/i_calibration_transformator.hpp>

#include <vector>

namespace qarn::calibration::Calibration::detail {

/// The record as time-of-flight data; an empty pointer or other data throw std::invalid_argument
/// "Expected ICalibrationDataTOF.".
ICalibrationDataTOFPtr requireTofData(ICalibrationDataPtr const& data);

/// The mode; an empty pointer throws std::invalid_argument "Expected a calibration mode.".
ICalibrationMode const& requireMode(ICalibrationModePtr const& mode);

/// Refuses a slope that cannot make a transformation: magnitude at most 1e-8, NaN or infinite
/// (std::runtime_error, see kUnusableSlope), then a negative one (std::runtime_error "Fit resulted
/// in negative c1 coefficient.").
void checkSlope(double slope);

/// The text of the unusable-slope error.
extern char const* const kUnusableSlope;

/// The constant C1 for the c1 a fit routine returned: checkSlope; C1 of the fallback constants when
/// c1 is still exactly their A1 (no routine wrote it); otherwise 1e12 / c1^2. A slope so large that
/// C1 comes out 0 is refused like a vanishing one.
double slopeToC1(double c1, double fallbackA1, double fallbackC1);

/// 1e12 / slope^2 after checkSlope, refused when it is 0 or infinite.
double c1FromSlope(double slope);

/// createTransformator of the constants, checked by returnTrafoIfMonotonic over the reference masses.
ICalibrationTransformatorPtr monotonicTransformation(ICalibrationConstantsFunctionalPtr const& functional,
                                                     ICalibrationConstantsPhysicalPtr const& physical,
                                                     std::vector<double> const& referenceMasses);

}  // namespace qarn::calibration::Calibration::detail
