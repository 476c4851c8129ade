#pragma once

#include <calibration-core/interfaces/constants/deserialization.hpp>
#include <calibration-core/interfaces/constants/physical_linear.hpp>
#include <calibration-core/interfaces/constants/serialization.hpp>

#include <memory>
#include <string>

namespace qarn::calibration::Constants {

/// Physical constants of the plain linear model: raw = a0 + a1 * (index + index offset). It has no
/// text of its own: the linear model writes only its functional constants.
class CalibrationConstantsPhysicalLinear : public virtual ICalibrationConstantsPhysicalLinear,
                                           public virtual ICalibrationConstantsPhysical,
                                           public virtual ICalibrationSerializationConstants,
                                           public virtual ICalibrationDeserializationConstants {
public:
  /// a0 0, a1 1: raw = index.
  CalibrationConstantsPhysicalLinear() = default;
  CalibrationConstantsPhysicalLinear(double a0, double a1);
  CalibrationConstantsPhysicalLinear(CalibrationConstantsPhysicalLinear const&) = default;

  std::unique_ptr<ICloneable> Clone() const override;

  /// True for any record with the linear physical view whose A0 and A1 agree within three ulps
  /// relative, so a time-of-flight or ion-trap physical record with the same A0 and A1 is equal.
  bool Equals(ICalibrationConstantsPhysicalPtr const& other) const override;
  /// a0 <- the larger of 0 and `raw` (a NaN is kept); a1 stays and `rawSecond` is not used.
  void AdaptRawIndexTransform(double raw, double rawSecond) override;
  /// a0 <- a0 + offset * a1.
  void AssimilateIndexOffset(double indexOffset) override;
  std::string ToString() const override;

  double GetA0() const override { return a0_; }
  double GetA1() const override { return a1_; }

  /// Appends nothing.
  void SerializeToString(std::string& text) const override;
  /// Reads nothing: returns the text unchanged, complete.
  ConstantsReadResult DeserializeFromStringChecked(std::string text) override;

private:
  double a0_ = 0.0;
  double a1_ = 1.0;
};

}  // namespace qarn::calibration::Constants
