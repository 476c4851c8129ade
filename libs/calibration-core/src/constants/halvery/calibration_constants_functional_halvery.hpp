#pragma once

#include "constants/quadratic_functional_constants.hpp"

#include <calibration-core/interfaces/constants/deserialization.hpp>
#include <calibration-core/interfaces/constants/functional_halvery.hpp>
#include <calibration-core/interfaces/constants/serialization.hpp>

#include <memory>
#include <string>

namespace qarn::calibration::Constants {

/// Functional constants of the ion-trap models (strategy 2). c0, c1 and c2 are A0, A1 and A2 of the
/// quadratic coefficient holder; the tilt flag stays the holder's (true).
class CalibrationConstantsFunctionalHalvery : public virtual ICalibrationConstantsFunctionalHalvery,
                                              public virtual ICalibrationSerializationConstants,
                                              public virtual ICalibrationDeserializationConstants,
                                              public virtual QuadraticFunctionalConstants {
public:
  /// c0 0, c1 1, c2 0, calibration mode -1.
  CalibrationConstantsFunctionalHalvery() = default;
  CalibrationConstantsFunctionalHalvery(double c0, double c1);
  CalibrationConstantsFunctionalHalvery(double c0, double c1, double c2);
  CalibrationConstantsFunctionalHalvery(double c0, double c1, double c2, int calibMode);
  CalibrationConstantsFunctionalHalvery(CalibrationConstantsFunctionalHalvery const&) = default;

  std::unique_ptr<ICloneable> Clone() const override;

  int GetCalibMode() const override { return calibMode_; }
  void SetCalibMode(int const& calibMode) override { calibMode_ = calibMode; }
  /// True for a record offering the ion-trap interface whose c0, c1 and c2 are exactly equal (==,
  /// so a NaN equals nothing) and whose calibration mode is the same.
  bool Equals(ICalibrationConstantsFunctionalPtr const& other) const override;
  int GetStrategyID() const override { return 2; }
  /// The coefficients do not depend on the index: nothing changes.
  void AssimilateIndexOffset(double) override {}
  std::string ToString() const override;

  double GetC0() const override { return GetA0(); }
  void SetC0(double const& c0) override { SetA0(c0); }
  double GetC1() const override { return GetA1(); }
  void SetC1(double const& c1) override { SetA1(c1); }
  double GetC2() const override { return GetA2(); }
  void SetC2(double const& c2) override { SetA2(c2); }

  /// Appends c0, c1 and c2, each followed by a blank, at 18 digits; the calibration mode is not written.
  void SerializeToString(std::string& text) const override;
  /// Reads c0, c1 and c2 and returns the rest of the line; the calibration mode stays. A value that
  /// cannot be read sets it and the later ones to 0 and returns the text unchanged, marked incomplete.
  ConstantsReadResult DeserializeFromStringChecked(std::string text) override;

private:
  int calibMode_ = -1;
};

}  // namespace qarn::calibration::Constants
