#pragma once

#include "constants/tof2/calibration_constants_functional_tof2.hpp"

#include <calibration-core/interfaces/constants/deserialization.hpp>
#include <calibration-core/interfaces/constants/functional_temperaturecompensation.hpp>
#include <calibration-core/interfaces/constants/serialization.hpp>

#include <memory>
#include <string>
#include <vector>

namespace qarn::calibration::Constants {

/// Second-generation time-of-flight functional constants with temperature-compensation data
/// (strategy 13): the TOF2 record plus the temperatures, one correction factor per temperature and
/// the compensation mode (default 2, not compensated). Nothing checks the vector lengths or the mode.
class CalibrationConstantsFunctionalTOF2TemperatureCompensation
    : public CalibrationConstantsFunctionalTOF2,
      public virtual ICalibrationConstantsFunctionalTemperatureCompensation,
      public virtual ICalibrationSerializationConstants,
      public virtual ICalibrationDeserializationConstants {
public:
  CalibrationConstantsFunctionalTOF2TemperatureCompensation() = default;
  explicit CalibrationConstantsFunctionalTOF2TemperatureCompensation(std::vector<double> const& temperatures);
  CalibrationConstantsFunctionalTOF2TemperatureCompensation(double c0, double c1, double c2, double c3, double dm,
                                                            std::vector<double> const& temperatures);
  CalibrationConstantsFunctionalTOF2TemperatureCompensation(double c0, double c1, double c2, double c3, double dm,
                                                            std::vector<double> const& temperatures, int mode);
  CalibrationConstantsFunctionalTOF2TemperatureCompensation(double c0, double c1, double c2, double c3, double dm,
                                                            std::vector<double> const& temperatures,
                                                            std::vector<double> const& correctionFactors, int mode);
  /// Takes the coefficients and calibration mode from `other` as TOF2 constants, or else as TOF1
  /// constants (c0, c1, c2 unconverted; c3 and dm 0), and its temperatures, factors and mode. An
  /// empty pointer or a record of neither kind throws std::invalid_argument.
  explicit CalibrationConstantsFunctionalTOF2TemperatureCompensation(
      ICalibrationConstantsFunctionalTemperatureCompensationPtr const& other);
  CalibrationConstantsFunctionalTOF2TemperatureCompensation(CalibrationConstantsFunctionalTOF2TemperatureCompensation const&) =
      default;

  std::unique_ptr<ICloneable> Clone() const override;

  /// True only for another record of this class with equal TOF2 values (as the plain record
  /// compares), the same mode and exactly equal temperatures and correction factors.
  bool Equals(ICalibrationConstantsFunctionalPtr const& other) const override;
  int GetStrategyID() const override { return 13; }
  std::string ToString() const override;

  std::vector<double> GetTemperatures() const override { return temperatures_; }
  void SetTemperatures(std::vector<double> const& temperatures) override;
  std::vector<double> GetCorrectionFactors() const override { return correctionFactors_; }
  void SetCorrectionFactors(std::vector<double> const& factors) override { correctionFactors_ = factors; }
  bool IsTemperatureCompensated() const override { return isCompensatedMode(compensationMode_); }
  int GetCompensationMode() const override { return compensationMode_; }
  void SetCompensationMode(int mode) override { compensationMode_ = mode; }

  /// The six TOF2 values, the mode, three vectors (as many zeros as temperatures, the
  /// temperatures, the factors), A0, A1, A2 and 1 or 0 for compensated; each followed by a blank.
  void SerializeToString(std::string& text) const override;
  /// Reads the six TOF2 values, the mode and the three vectors (the first is discarded) and returns
  /// the rest of the line, which begins with the A0, A1, A2 and flag fields the writer appends.
  ConstantsReadResult DeserializeFromStringChecked(std::string text) override;

private:
  std::vector<double> temperatures_;
  std::vector<double> correctionFactors_;
  int compensationMode_ = TEMPERATURE_COMPENSATION_REFERENCE;
};

}  // namespace qarn::calibration::Constants
