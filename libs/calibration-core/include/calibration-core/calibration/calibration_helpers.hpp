#pragma once

// The checks every calibrator makes: the calibrant lists before a fit, and the fitted
// time-of-flight transformation before it is handed out. They only read their arguments.

#include <calibration-core/calibration/i_calibration_mode.hpp>
#include <calibration-core/transformation/i_calibration_transformator.hpp>

#include <vector>

namespace qarn::calibration::Calibration {

/// Refuses the first value, in list order, that is not finite (std::invalid_argument
/// "qarn::calibration::Calibration::CheckPositiveness: Invalid calibration data: values: not
/// finite") or below zero (std::invalid_argument "qarn::calibration::Calibration::CheckPositiveness:
/// Invalid calibration data: values: times negative"). Zero passes.
void CheckPositiveness(std::vector<double> const& values);

/// Refuses a list of two or more values that are all equal (std::invalid_argument
/// "qarn::calibration::Calibration::CheckDiversity: data must contain at least two different
/// values"). Shorter lists pass; a NaN counts as different from its neighbours.
void CheckDiversity(std::vector<double> const& values);

/// The checks before a fit, in this order: an empty first list (std::invalid_argument
/// "qarn::calibration::Calibration::ValidateData: empty dataset"); CheckPositiveness and
/// CheckDiversity of the first list, then of the second; lists of different length
/// (std::invalid_argument "qarn::calibration::Calibration::ValidateData: unequal number of
/// reference masses and raw values"). The mode takes no part: the point count a mode needs is the
/// calibrators' business.
void ValidateData(std::vector<double> const& first, std::vector<double> const& second, ICalibrationModePtr const& mode);

/// The same transformation (shared, not copied) when its monotonic mass range around the smallest
/// reference mass lies strictly outside the reference masses on both sides: from < smallest and
/// largest < to. Otherwise NonMonotonicCalibrationError, also when a bound or a reference mass is
/// NaN and when the range query throws (its text is then logged at INFO on
/// "qarn.calibration_core.returnTrafoIfMonotonic" after "Caught exception in monotonicMassRange(): ").
/// An empty pointer throws std::invalid_argument "Expected non-zero trafo ptr.", an empty mass list
/// std::invalid_argument "qarn::math::range(): expected non-empty range.".
ICalibrationTransformatorPtr returnTrafoIfMonotonic(ICalibrationTransformatorPtr const& transformation,
                                                    std::vector<double> const& referenceMasses);

}  // namespace qarn::calibration::Calibration
