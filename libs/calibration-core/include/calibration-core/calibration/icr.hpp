#pragma once

#include <calibration-core/calibration/i_calibration_mode.hpp>
#include <calibration-core/transformation/i_calibration_transformator.hpp>

#include <vector>

namespace qarn::calibration {

/// A new FTMS transformation refitted to measured raw values (frequencies) and their reference
/// masses, by mode id (a plain value; no calibration mode is built from it):
/// - 3: the line f = A0 + A1 / m (least squares); an FTMS04 transformation stays FTMS04, an FTMS15
///   one keeps its model with A2 = 0;
/// - 23: the parabola f = A0 + A1 / m + A2 / m^2; an FTMS04 transformation becomes FTMS15 (calib
///   mode 1 from calib mode 0, 5 from 4, the raw mode kept);
/// - 8: A1 (and A2) scaled by the mean relative mass deviation of RawToMass(raw) from the references;
/// - 9: A0 moved by the mean deviation of the measured from the computed raw values MassToRaw(masses).
///
/// The transformation is not changed; the result has its physical constants. After a numerical
/// failure (fewer distinct masses than the fit needs, a result that is not finite, nothing to
/// average) the line "Numerical problems while recalibrating. Returning nullptr." is logged at
/// ERROR on "qarn.calibration-core.recalibrateIcr" and the result is empty: callers test it.
///
/// std::invalid_argument "Not an ICR transformator." (constants that are not FTMS), "Expected an
/// ICR transformator with CalibMode 0, 1, 4 or 5." (FTMS constants of neither kind),
/// "Unsupported ICalibrationMode::ModeId: <id>"; from the fits std::invalid_argument "Vectors must
/// have same length." and std::out_of_range "calibrateIcr: Not enough points selected to perform
/// calibration. cal2 method requires at least 2 points." (cal3 / 3 points for mode 23). Errors of
/// the conversions and the factories propagate.
ICalibrationTransformatorPtr recalibrateIcr(ICalibrationTransformator const& transformation, std::vector<double> const& rawValues,
                                            std::vector<double> const& referenceMasses, ICalibrationMode::ModeId mode);

}  // namespace qarn::calibration
