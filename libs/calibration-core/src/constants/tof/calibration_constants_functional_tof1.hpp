#pragma once

#include <calibration-core/interfaces/constants/deserialization.hpp>
#include <calibration-core/interfaces/constants/functional_tof1.hpp>
#include <calibration-core/interfaces/constants/serialization.hpp>

#include <memory>
#include <string>

namespace qarn::calibration::Constants {

/// Functional constants of the first-generation time-of-flight models (strategy 1): c0, c1, c2 and
/// the calibration mode. A0 = c0, A1 = 1e12 / c1, A2 = c2, computed on every call.
class CalibrationConstantsFunctionalTOF1 : public virtual ICalibrationConstantsFunctionalTOF1,
                                           public virtual ICalibrationConstantsFunctionalComputationQuadratic,
                                           public virtual ICalibrationSerializationConstants,
                                           public virtual ICalibrationDeserializationConstants {
public:
  /// c0 0, c1 1e12 (A1 = 1), c2 0, calibration mode -1.
  CalibrationConstantsFunctionalTOF1();
  CalibrationConstantsFunctionalTOF1(double c0, double c1, double c2);
  CalibrationConstantsFunctionalTOF1(double c0, double c1, double c2, int calibMode);
  CalibrationConstantsFunctionalTOF1(CalibrationConstantsFunctionalTOF1 const&) = default;
  CalibrationConstantsFunctionalTOF1& operator=(CalibrationConstantsFunctionalTOF1 const&) = default;

  std::unique_ptr<ICloneable> Clone() const override;

  int GetCalibMode() const override { return calibMode_; }
  void SetCalibMode(int const& calibMode) override { calibMode_ = calibMode; }
  /// True for any record offering the TOF1 interface (the temperature-compensated one included)
  /// whose c0, c1, c2 agree within three ulps relative and whose calibration mode is the same.
  bool Equals(ICalibrationConstantsFunctionalPtr const& other) const override;
  int GetStrategyID() const override { return 1; }
  /// The coefficients do not depend on the index: nothing changes.
  void AssimilateIndexOffset(double) override {}
  std::string ToString() const override;

  double GetC0() const override { return c0_; }
  void SetC0(double const& c0) override { c0_ = c0; }
  double GetC1() const override { return c1_; }
  void SetC1(double const& c1) override { c1_ = c1; }
  double GetC2() const override { return c2_; }
  void SetC2(double const& c2) override { c2_ = c2; }

  double GetA0() const override { return GetC0(); }
  void SetA0(double const& a0) override { SetC0(a0); }
  double GetA1() const override;
  void SetA1(double const& a1) override;
  double GetA2() const override { return GetC2(); }
  void SetA2(double const& a2) override { SetC2(a2); }
  bool GetTilt() const override { return false; }
  /// 1e12 / c1², not GetA1() squared.
  double GetA1Square() const override;

  /// Appends c0, c1, c2 and the calibration mode, each followed by a blank, doubles at 18 digits.
  void SerializeToString(std::string& text) const override;
  /// Reads c0, c1, c2 and the calibration mode (read as a number and truncated toward zero) and
  /// returns the rest of the line. A value that cannot be read sets it and the later ones to 0 and
  /// returns the text unchanged, marked incomplete.
  ConstantsReadResult DeserializeFromStringChecked(std::string text) override;

private:
  double c0_;
  double c1_;
  double c2_;
  int calibMode_;
};

}  // namespace qarn::calibration::Constants
