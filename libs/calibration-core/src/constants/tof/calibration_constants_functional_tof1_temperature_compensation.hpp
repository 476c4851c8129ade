#pragma once

#include "constants/tof/calibration_constants_functional_tof1.hpp"

#include <calibration-core/interfaces/constants/deserialization.hpp>
#include <calibration-core/interfaces/constants/functional_temperaturecompensation.hpp>
#include <calibration-core/interfaces/constants/functional_tof1.hpp>
#include <calibration-core/interfaces/constants/serialization.hpp>

#include <memory>
#include <string>
#include <vector>

namespace qarn::calibration::Constants {

/// First-generation time-of-flight functional constants with temperature-compensation data
/// (strategy 9): the TOF1 coefficients of an inner plain TOF1 record, the temperatures, one
/// correction factor per temperature and the compensation mode (default 2, not compensated).
class CalibrationConstantsFunctionalTOF1TemperatureCompensation
    : public virtual ICalibrationConstantsFunctionalTemperatureCompensation,
      public virtual ICalibrationConstantsFunctionalTOF1,
      public virtual ICalibrationConstantsFunctionalComputationQuadratic,
      public virtual ICalibrationSerializationConstants,
      public virtual ICalibrationDeserializationConstants {
public:
  CalibrationConstantsFunctionalTOF1TemperatureCompensation() = default;
  explicit CalibrationConstantsFunctionalTOF1TemperatureCompensation(std::vector<double> const& temperatures);
  CalibrationConstantsFunctionalTOF1TemperatureCompensation(double c0, double c1, double c2,
                                                            std::vector<double> const& temperatures);
  CalibrationConstantsFunctionalTOF1TemperatureCompensation(double c0, double c1, double c2,
                                                            std::vector<double> const& temperatures, int mode);
  CalibrationConstantsFunctionalTOF1TemperatureCompensation(double c0, double c1, double c2,
                                                            std::vector<double> const& temperatures,
                                                            std::vector<double> const& correctionFactors, int mode);
  /// Takes the TOF1 coefficients and calibration mode, temperatures, factors and mode of `other`,
  /// which must offer the TOF1 interface; an empty pointer or another model throws
  /// std::invalid_argument.
  explicit CalibrationConstantsFunctionalTOF1TemperatureCompensation(
      ICalibrationConstantsFunctionalTemperatureCompensationPtr const& other);
  CalibrationConstantsFunctionalTOF1TemperatureCompensation(CalibrationConstantsFunctionalTOF1TemperatureCompensation const&) =
      default;

  std::unique_ptr<ICloneable> Clone() const override;

  int GetCalibMode() const override { return tof1_.GetCalibMode(); }
  void SetCalibMode(int const& calibMode) override { tof1_.SetCalibMode(calibMode); }
  /// True for another temperature-compensated record offering the TOF1 interface with the same
  /// mode, equal TOF1 values (tolerant, as the plain record compares) and exactly equal
  /// temperatures; the correction factors take no part.
  bool Equals(ICalibrationConstantsFunctionalPtr const& other) const override;
  int GetStrategyID() const override { return 9; }
  void AssimilateIndexOffset(double) override {}
  std::string ToString() const override;

  double GetC0() const override { return tof1_.GetC0(); }
  void SetC0(double const& c0) override { tof1_.SetC0(c0); }
  double GetC1() const override { return tof1_.GetC1(); }
  void SetC1(double const& c1) override { tof1_.SetC1(c1); }
  double GetC2() const override { return tof1_.GetC2(); }
  void SetC2(double const& c2) override { tof1_.SetC2(c2); }

  double GetA0() const override { return tof1_.GetA0(); }
  void SetA0(double const& a0) override { tof1_.SetA0(a0); }
  double GetA1() const override { return tof1_.GetA1(); }
  void SetA1(double const& a1) override { tof1_.SetA1(a1); }
  double GetA2() const override { return tof1_.GetA2(); }
  void SetA2(double const& a2) override { tof1_.SetA2(a2); }
  bool GetTilt() const override { return tof1_.GetTilt(); }
  double GetA1Square() const override { return tof1_.GetA1Square(); }

  std::vector<double> GetTemperatures() const override { return temperatures_; }
  void SetTemperatures(std::vector<double> const& temperatures) override;
  std::vector<double> GetCorrectionFactors() const override { return correctionFactors_; }
  void SetCorrectionFactors(std::vector<double> const& factors) override { correctionFactors_ = factors; }
  bool IsTemperatureCompensated() const override { return isCompensatedMode(compensationMode_); }
  int GetCompensationMode() const override { return compensationMode_; }
  void SetCompensationMode(int mode) override { compensationMode_ = mode; }

  /// The TOF1 values, the mode, three vectors (as many zeros as temperatures, the temperatures, the
  /// factors), A0, A1, A2 and 1 or 0 for compensated; each field followed by a blank.
  void SerializeToString(std::string& text) const override;
  /// Reads the TOF1 values, the mode and the three vectors (the first is discarded) and returns the
  /// rest of the line, which begins with the A0, A1, A2 and flag fields the writer appends.
  ConstantsReadResult DeserializeFromStringChecked(std::string text) override;

private:
  CalibrationConstantsFunctionalTOF1 tof1_;
  std::vector<double> temperatures_;
  std::vector<double> correctionFactors_;
  int compensationMode_ = TEMPERATURE_COMPENSATION_REFERENCE;
};

}  // namespace qarn::calibration::Constants
