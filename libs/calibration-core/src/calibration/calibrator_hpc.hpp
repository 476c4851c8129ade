#pragma once

#include <calibration-core/calibration/i_calibrator.hpp>
#include <calibration-core/interfaces/constants/functional.hpp>
#include <calibration-core/interfaces/constants/physical.hpp>

namespace qarn::calibration::Calibration {

/// Fits a time-of-flight model with a high-precision (HPC) correction: the TOF1 calibrator in mode
/// 19, then the generation of the HPC polynomial from the calibrants with that first model, combined
/// in the HPC decorator. Holds nothing; Recalibrate and getMinNumCalibrantsForFullRecal refuse.
class CalibratorHPC : public virtual ICalibrator {
public:
  /// The mode is not used. Needs an HPC data record (else std::invalid_argument "Expected
  /// ICalibrationDataHPC."); its polynomial order, unless 0, fixes the order of the correction
  /// (clamped to 4..19). Returns the HPC decorator over a temperature-compensated TOF1 model (empty
  /// temperature list) with c2 and the correction polynomial of the generation and c0, C1 fitted
  /// around them (weighted least squares of the calibrants' relative mass errors), the polynomial
  /// record carrying the same c0 and c2; no monotonicity check. The result is accepted on its own
  /// calibrant errors: std::runtime_error "HPC meanSpotError too large" above 20 ppm root mean
  /// square, and a std::runtime_error when a calibrant is missed by more than the first fit's worst
  /// one or cannot be converted. Failures of the first fit, of the generation (std::runtime_error
  /// for every rejection) and of the factories pass on.
  ICalibrationTransformatorPtr Calibrate(ICalibrationDataPtr const& data, ICalibrationModePtr const& mode) const override;

  /// Always empty: the fit runs entirely inside Calibrate.
  ICalibrationConstantsFunctionalPtr ComputeFunctionalCoefficients(ICalibrationDataPtr const& data,
                                                                   ICalibrationModePtr const& mode) const;
  /// The record's physical constants, unchanged.
  ICalibrationConstantsPhysicalPtr ExtractPhysicalCoefficients(ICalibrationDataPtr const& data) const;
};

}  // namespace qarn::calibration::Calibration
