#pragma once

#include <calibration-core/calibration/i_calibrator.hpp>
#include <calibration-core/interfaces/constants/functional.hpp>
#include <calibration-core/interfaces/constants/physical.hpp>

namespace qarn::calibration::Calibration {

/// Fits the ion-trap model m = c0 + c1 raw + c2 raw^2, linear or quadratic (raw values the
/// abscissa, reference m/z the ordinate). Holds nothing; Recalibrate and
/// getMinNumCalibrantsForFullRecal refuse.
class CalibratorHalvery : public virtual ICalibrator {
public:
  /// The fit of ComputeFunctionalCoefficients with the record's ion-trap physical constants; the
  /// factory makes the linear or the quadratic ion-trap model. No monotonicity check.
  ICalibrationTransformatorPtr Calibrate(ICalibrationDataPtr const& data, ICalibrationModePtr const& mode) const override;

  /// Mode 3: the line through two points, the least-squares line through three or more, c2 = 0.
  /// Mode 7: the least-squares parabola, c2 then 0 when |c2| <= 1e-9 c1. std::runtime_error for
  /// different list lengths, fewer points than the mode needs, fewer than two points in mode 3,
  /// another mode, a regression that fails (ill-defined) and coefficients that are not finite.
  /// Returns ion-trap constants with the mode id as calibration mode.
  ICalibrationConstantsFunctionalPtr ComputeFunctionalCoefficients(ICalibrationDataPtr const& data,
                                                                   ICalibrationModePtr const& mode) const;
  /// The record's physical constants as ion-trap constants; others or none throw std::runtime_error
  /// "CalibratorHalvery::ExtractPhysicalCoefficients: inputData->GetPhysicalConstants() is not of
  /// type ICalibrationConstantsPhysicalHalvery.".
  ICalibrationConstantsPhysicalPtr ExtractPhysicalCoefficients(ICalibrationDataPtr const& data) const;
};

}  // namespace qarn::calibration::Calibration
