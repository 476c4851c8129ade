#pragma once

#include "calibration/calibration_data.hpp"

namespace qarn::calibration::Calibration {

/// Time-of-flight calibration data: the lists, weights, fallback functional constants and TOF
/// physical constants (time delay and time base are read and written there).
class CalibrationDataTOF : public CalibrationData, public virtual ICalibrationDataTOF {
public:
  /// Empty lists and weights, no fallback constants, default TOF physical constants.
  CalibrationDataTOF();
  /// Copies of the lists; empty weights; no fallback constants; new TOF physical constants.
  CalibrationDataTOF(std::vector<double> const& rawValues, std::vector<double> const& referenceMZ, double timeDelay,
                     double timeBase);
  CalibrationDataTOF(CalibrationDataTOF const&) = default;

  std::unique_ptr<ICloneable> Clone() const override;
  double GetTimeDelay() const override;
  void SetTimeDelay(double const& timeDelay) override;
  double GetTimeBase() const override;
  void SetTimeBase(double const& timeBase) override;
  ICalibrationConstantsFunctionalPtr GetFallbackFunctionalConstants() const override { return fallback_; }
  void SetFallbackFunctionalConstants(ICalibrationConstantsFunctionalPtr const& functional) override { fallback_ = functional; }
  std::vector<double> GetWeights() const override { return weights_; }
  void SetWeights(std::vector<double> const& weights) override { weights_ = weights; }

private:
  ICalibrationConstantsFunctionalPtr fallback_;
  std::vector<double> weights_;
};

}  // namespace qarn::calibration::Calibration
