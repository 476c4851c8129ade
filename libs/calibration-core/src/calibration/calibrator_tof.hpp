#pragma once

#include <calibration-core/calibration/i_calibrator.hpp>
#include <calibration-core/interfaces/constants/functional.hpp>
#include <calibration-core/interfaces/constants/physical.hpp>

namespace qarn::calibration::Calibration {

/// Fits first-generation time-of-flight constants (c0, C1, c2; t = c0 + k sqrt(m) + c2 m with
/// C1 = 1e12 / k^2). Holds nothing.
class CalibratorTOF : public virtual ICalibrator {
public:
  /// Time-of-flight data (else std::invalid_argument "Expected ICalibrationDataTOF."), the fit of
  /// ComputeFunctionalCoefficients, the model createTransformator picks, checked for monotonicity
  /// over the reference masses.
  ICalibrationTransformatorPtr Calibrate(ICalibrationDataPtr const& data, ICalibrationModePtr const& mode) const override;

  /// Modes 2, 3, 6, 11, 12, 13 refit the transformation's TOF1 constants (others:
  /// std::runtime_error "Recalibration mode not supported."; other constants: "Expected TOF1
  /// functional constants.").
  ICalibrationTransformatorPtr Recalibrate(ICalibrationTransformator const& transformation,
                                           std::vector<double> const& referenceMasses, std::vector<double> const& rawValues,
                                           ICalibrationMode::ModeId mode) const override;

  /// 2: the largest size_t; 6: 3; 11: 2; others std::runtime_error "Recalibration mode not supported.".
  std::size_t getMinNumCalibrantsForFullRecal(ICalibrationMode::ModeId mode) const override;

  /// The fit proper: start values from TOF1 fallback constants (else 0), the data validated (raw
  /// values first), the routine of the mode, the slope turned into C1. Calibrants that cannot
  /// determine the mode's free terms (fewer distinct masses, an ill-conditioned spread) and a
  /// result that misses them are refused with std::invalid_argument (fit_determinacy.hpp). Returns
  /// TOF1 constants whose calibration mode is the mode id.
  ICalibrationConstantsFunctionalPtr ComputeFunctionalCoefficients(ICalibrationDataTOFPtr const& data,
                                                                   ICalibrationModePtr const& mode) const;
  /// The record's physical constants, unchanged.
  ICalibrationConstantsPhysicalPtr ExtractPhysicalCoefficients(ICalibrationDataPtr const& data) const;
};

}  // namespace qarn::calibration::Calibration
