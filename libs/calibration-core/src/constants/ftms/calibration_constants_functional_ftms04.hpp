#pragma once

#include "constants/linear_functional_constants.hpp"

#include <calibration-core/interfaces/constants/deserialization.hpp>
#include <calibration-core/interfaces/constants/functional_ftms.hpp>
#include <calibration-core/interfaces/constants/serialization.hpp>

#include <memory>
#include <string>

namespace qarn::calibration::Constants {

/// Functional constants of the FTMS04 model (strategy 3, calibration modes 0 and 4): beta and
/// frequency high, held as A0 = -beta and A1 = frequency high of the linear coefficient holder, so
/// the default record's beta is -0. The FTMS raw mode is stored and compared, nothing more.
class CalibrationConstantsFunctionalFTMS04 : public virtual ICalibrationConstantsFunctionalFTMS04,
                                             public virtual ICalibrationSerializationConstants,
                                             public virtual ICalibrationDeserializationConstants,
                                             public virtual LinearFunctionalConstants {
public:
  /// beta -0 (A0 0), frequency high 1, calibration mode 0, raw mode 0.
  CalibrationConstantsFunctionalFTMS04() = default;
  /// The constructors do not check the calibration mode.
  CalibrationConstantsFunctionalFTMS04(double beta, double frequencyHigh);
  CalibrationConstantsFunctionalFTMS04(double beta, double frequencyHigh, int calibMode);
  CalibrationConstantsFunctionalFTMS04(double beta, double frequencyHigh, int calibMode, int rawMode);
  CalibrationConstantsFunctionalFTMS04(CalibrationConstantsFunctionalFTMS04 const&) = default;

  std::unique_ptr<ICloneable> Clone() const override;

  int GetCalibMode() const override { return calibMode_; }
  /// Accepts 0 and 4; any other mode throws std::invalid_argument (with a stack trace) and keeps
  /// the mode.
  void SetCalibMode(int const& calibMode) override;
  /// True for another FTMS04 record whose beta and frequency high agree within three ulps relative
  /// and whose calibration and raw modes are the same.
  bool Equals(ICalibrationConstantsFunctionalPtr const& other) const override;
  int GetStrategyID() const override { return 3; }
  /// Sets the raw mode to 0; the offset itself is folded in by the physical record.
  void AssimilateIndexOffset(double) override { SetFTMSRawMode(0); }
  std::string ToString() const override;

  int GetFTMSRawMode() const override { return rawMode_; }
  void SetFTMSRawMode(int const& rawMode) override { rawMode_ = rawMode; }
  bool IsSpaceChargeCorrected() const override { return false; }

  double GetBeta() const override { return -GetA0(); }
  void SetBeta(double const& beta) override { SetA0(-beta); }
  double GetFrequencyHigh() const override { return GetA1(); }
  void SetFrequencyHigh(double const& frequencyHigh) override { SetA1(frequencyHigh); }

  /// Appends 0, beta, frequency high and 0 (the places of the FTMS1356 record's alpha and tilt),
  /// each followed by a blank, at 18 digits. The modes are written by the physical record.
  void SerializeToString(std::string& text) const override;
  /// Reads the four values of SerializeToString (alpha and tilt unused) and returns the rest of the
  /// line, which must begin with the physical record's size, calibration mode and raw mode: the
  /// two modes are taken from there (the calibration mode checked as by SetCalibMode, after beta
  /// and frequency high were stored) and the rest is returned unconsumed.
  /// An incomplete text: a coefficient that cannot be read becomes 0 (with those after it) and the
  /// text is returned unchanged; when the modes cannot be read the record keeps its own. Both are
  /// reported as incomplete.
  ConstantsReadResult DeserializeFromStringChecked(std::string text) override;

private:
  int rawMode_ = 0;
  int calibMode_ = 0;
};

}  // namespace qarn::calibration::Constants
