#pragma once

#include <calibration-core/calibration/i_calibrator.hpp>
#include <calibration-core/interfaces/constants/functional.hpp>
#include <calibration-core/interfaces/constants/physical.hpp>

namespace qarn::calibration::Calibration {

/// Fits second-generation time-of-flight constants (c0, C1, c2, c3, dm; t = c0 + k x + c2 x^2 +
/// c3 x^3 with x = sqrt(m + dm) and C1 = 1e12 / k^2). Holds nothing.
class CalibratorTOF2 : public virtual ICalibrator {
public:
  /// As CalibratorTOF::Calibrate, with TOF2 constants.
  ICalibrationTransformatorPtr Calibrate(ICalibrationDataPtr const& data, ICalibrationModePtr const& mode) const override;

  /// Modes 2, 3, 12, 13, 22 refit the transformation's TOF2 constants (others:
  /// std::runtime_error "Recalibration mode not supported."; other constants: "Expected TOF2
  /// functional constants.").
  ICalibrationTransformatorPtr Recalibrate(ICalibrationTransformator const& transformation,
                                           std::vector<double> const& referenceMasses, std::vector<double> const& rawValues,
                                           ICalibrationMode::ModeId mode) const override;

  /// 2: the largest size_t; 22: 5; others std::runtime_error "Recalibration mode not supported.".
  std::size_t getMinNumCalibrantsForFullRecal(ICalibrationMode::ModeId mode) const override;

  /// The fit proper: start values from TOF2 fallback constants (else 0), weights (empty: all 1;
  /// another length than the reference masses: std::invalid_argument "Size of weights vector
  /// doesn't match."), the data validated (reference masses first), the routine of the mode, the
  /// slope turned into C1, the refusals of CalibratorTOF's undetermined fits. Returns TOF2
  /// constants whose calibration mode is the mode id.
  ICalibrationConstantsFunctionalPtr ComputeFunctionalCoefficients(ICalibrationDataTOFPtr const& data,
                                                                   ICalibrationModePtr const& mode) const;
  /// The record's physical constants, unchanged.
  ICalibrationConstantsPhysicalPtr ExtractPhysicalCoefficients(ICalibrationDataPtr const& data) const;
};

}  // namespace qarn::calibration::Calibration
