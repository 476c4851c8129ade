#pragma once

#include <calibration-core/calibration/i_calibrator.hpp>
#include <calibration-core/interfaces/constants/functional.hpp>
#include <calibration-core/interfaces/constants/physical.hpp>

namespace qarn::calibration::Calibration {

/// Fits the linear raw-to-mass model m = c0 + c1 raw (raw values the abscissa, reference m/z the
/// ordinate). Holds nothing; Recalibrate and getMinNumCalibrantsForFullRecal refuse.
class CalibratorLinear : public virtual ICalibrator {
public:
  /// The fit of ComputeFunctionalCoefficients with the record's physical constants when they are
  /// linear ones (else none, which createTransformator refuses: "createTransformator: invalid
  /// calibration constants: types differ"). No monotonicity check.
  ICalibrationTransformatorPtr Calibrate(ICalibrationDataPtr const& data, ICalibrationModePtr const& mode) const override;

  /// Mode 2: c1 = y/x through the single point, c0 = 0. Mode 3: the line through two points, the
  /// least-squares line through any other number. std::runtime_error for different list lengths,
  /// fewer points than the mode needs, more than one point in mode 2, another mode, and coefficients
  /// that are ill-defined (all raw values equal, fewer than two distinct reference masses, a spread
  /// too narrow for the solver, a line that misses its calibrants) or not finite. Returns linear
  /// constants with the mode id as calibration mode.
  ICalibrationConstantsFunctionalPtr ComputeFunctionalCoefficients(ICalibrationDataPtr const& data,
                                                                   ICalibrationModePtr const& mode) const;
  /// The record's physical constants, unchanged.
  ICalibrationConstantsPhysicalPtr ExtractPhysicalCoefficients(ICalibrationDataPtr const& data) const;
};

}  // namespace qarn::calibration::Calibration
