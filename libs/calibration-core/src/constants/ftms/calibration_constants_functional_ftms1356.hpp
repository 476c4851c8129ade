#pragma once

#include "constants/quadratic_functional_constants.hpp"

#include <calibration-core/interfaces/constants/deserialization.hpp>
#include <calibration-core/interfaces/constants/functional_ftms.hpp>
#include <calibration-core/interfaces/constants/serialization.hpp>

#include <memory>
#include <string>

namespace qarn::calibration::Constants {

/// Functional constants of the FTMS15 model (strategy 3, calibration modes 1, 3, 5 and 6): alpha,
/// beta and frequency high held as A2, A0 and A1 of the quadratic coefficient holder, with its tilt
/// flag; the FTMS raw mode is stored and compared, nothing more.
class CalibrationConstantsFunctionalFTMS1356 : public virtual ICalibrationConstantsFunctionalFTMS1356,
                                               public virtual ICalibrationSerializationConstants,
                                               public virtual ICalibrationDeserializationConstants,
                                               public virtual QuadraticFunctionalConstants {
public:
  /// alpha 0, beta 0, frequency high 1, tilt false, calibration mode 1, raw mode 0.
  CalibrationConstantsFunctionalFTMS1356();
  /// The calibration mode must be 1, 3, 5 or 6, else std::invalid_argument (with a stack trace);
  /// the tilt is set for 3 and 6 and cleared for 1 and 5.
  CalibrationConstantsFunctionalFTMS1356(double alpha, double beta, double frequencyHigh, int calibMode);
  CalibrationConstantsFunctionalFTMS1356(double alpha, double beta, double frequencyHigh, int calibMode, int rawMode);
  CalibrationConstantsFunctionalFTMS1356(CalibrationConstantsFunctionalFTMS1356 const&) = default;

  std::unique_ptr<ICloneable> Clone() const override;

  int GetCalibMode() const override { return calibMode_; }
  /// Accepts 1, 3, 5 and 6 (the tilt does not follow); any other mode throws std::invalid_argument
  /// (with a stack trace) and keeps the mode.
  void SetCalibMode(int const& calibMode) override;
  /// True for another FTMS1356 record whose alpha, beta and frequency high agree within three ulps
  /// relative and whose raw mode, calibration mode and tilt are the same.
  bool Equals(ICalibrationConstantsFunctionalPtr const& other) const override;
  int GetStrategyID() const override { return 3; }
  /// Sets the raw mode to 0; the offset itself is folded in by the physical record.
  void AssimilateIndexOffset(double) override { SetFTMSRawMode(0); }
  std::string ToString() const override;

  int GetFTMSRawMode() const override { return rawMode_; }
  void SetFTMSRawMode(int const& rawMode) override { rawMode_ = rawMode; }
  bool IsSpaceChargeCorrected() const override { return false; }

  double GetAlpha() const override { return GetA2(); }
  void SetAlpha(double const& alpha) override { SetA2(alpha); }
  double GetBeta() const override { return GetA0(); }
  void SetBeta(double const& beta) override { SetA0(beta); }
  double GetFrequencyHigh() const override { return GetA1(); }
  void SetFrequencyHigh(double const& frequencyHigh) override { SetA1(frequencyHigh); }
  void SetTilt(bool tilt) override { QuadraticFunctionalConstants::SetTilt(tilt); }
  bool GetTilt() const override { return QuadraticFunctionalConstants::GetTilt(); }

  /// Appends alpha, beta, frequency high (at 18 digits) and the tilt as 0 or 1, each followed by a
  /// blank. The modes are written by the physical record.
  void SerializeToString(std::string& text) const override;
  /// Reads alpha, beta, frequency high and the tilt word (tilt set exactly for 1) and returns the
  /// rest of the line, which must begin with the physical record's size, calibration mode and raw
  /// mode: the two modes are taken from there (the calibration mode checked as by SetCalibMode,
  /// after the coefficients and the tilt were stored) and the rest is returned unconsumed.
  /// An incomplete text: a value that cannot be read becomes 0 (with those after it) and the text
  /// is returned unchanged; when the modes cannot be read the record keeps its own. Both are
  /// reported as incomplete.
  ConstantsReadResult DeserializeFromStringChecked(std::string text) override;

private:
  int rawMode_ = 0;
  int calibMode_ = 1;
};

}  // namespace qarn::calibration::Constants
