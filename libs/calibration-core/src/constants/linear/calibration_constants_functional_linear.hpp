#pragma once

#include "constants/linear_functional_constants.hpp"

#include <calibration-core/interfaces/constants/deserialization.hpp>
#include <calibration-core/interfaces/constants/functional_linear.hpp>
#include <calibration-core/interfaces/constants/serialization.hpp>

#include <memory>
#include <string>

namespace qarn::calibration::Constants {

/// Functional constants of the plain linear model (strategy 4). c0 and c1 are A0 and A1 of the
/// linear coefficient holder.
class CalibrationConstantsFunctionalLinear : public virtual ICalibrationConstantsFunctionalLinear,
                                             public virtual ICalibrationSerializationConstants,
                                             public virtual ICalibrationDeserializationConstants,
                                             public virtual LinearFunctionalConstants {
public:
  /// c0 0, c1 1, calibration mode -1.
  CalibrationConstantsFunctionalLinear() = default;
  CalibrationConstantsFunctionalLinear(double c0, double c1);
  CalibrationConstantsFunctionalLinear(double c0, double c1, int calibMode);
  CalibrationConstantsFunctionalLinear(CalibrationConstantsFunctionalLinear const&) = default;

  std::unique_ptr<ICloneable> Clone() const override;

  int GetCalibMode() const override { return calibMode_; }
  void SetCalibMode(int const& calibMode) override { calibMode_ = calibMode; }
  /// True for a record offering the linear functional interface whose c0 and c1 agree within three
  /// ulps relative and whose calibration mode is the same.
  bool Equals(ICalibrationConstantsFunctionalPtr const& other) const override;
  int GetStrategyID() const override { return 4; }
  /// The coefficients do not depend on the index: nothing changes.
  void AssimilateIndexOffset(double) override {}
  std::string ToString() const override;

  double GetC0() const override { return GetA0(); }
  void SetC0(double const& c0) override { SetA0(c0); }
  double GetC1() const override { return GetA1(); }
  void SetC1(double const& c1) override { SetA1(c1); }

  /// Appends c0 and c1, each followed by a blank, at 18 digits; the calibration mode is not written.
  void SerializeToString(std::string& text) const override;
  /// Reads c0 and c1 and returns the rest of the line; the calibration mode stays. A value that
  /// cannot be read sets it and the later one to 0 and returns the text unchanged, marked incomplete.
  ConstantsReadResult DeserializeFromStringChecked(std::string text) override;

private:
  int calibMode_ = -1;
};

}  // namespace qarn::calibration::Constants
