#pragma once

#include <calibration-core/interfaces/constants/deserialization.hpp>
#include <calibration-core/interfaces/constants/physical_linear.hpp>
#include <calibration-core/interfaces/constants/physical_tof.hpp>
#include <calibration-core/interfaces/constants/serialization.hpp>

#include <memory>
#include <string>

namespace qarn::calibration::Constants {

/// Physical constants of the time-of-flight models: raw = time delay + time base * index, so the
/// linear view gives A0 = time delay and A1 = time base.
class CalibrationConstantsPhysicalTOF : public virtual ICalibrationConstantsPhysicalTOF,
                                        public virtual ICalibrationConstantsPhysicalLinear,
                                        public virtual ICalibrationSerializationConstants,
                                        public virtual ICalibrationDeserializationConstants {
public:
  /// Time delay 0, time base 1: raw = index.
  CalibrationConstantsPhysicalTOF() = default;
  CalibrationConstantsPhysicalTOF(double timeDelay, double timeBase);
  CalibrationConstantsPhysicalTOF(CalibrationConstantsPhysicalTOF const&) = default;

  std::unique_ptr<ICloneable> Clone() const override;

  /// True for another TOF physical record whose delay and base agree within three ulps relative.
  bool Equals(ICalibrationConstantsPhysicalPtr const& other) const override;
  /// Moves the time delay onto the sampling grid at or just below `raw` (within 1e-8); the time
  /// base stays and `rawSecond` is not used. A grid step that is not finite (zero time base, a raw
  /// value that is not a number) leaves the delay as it is.
  void AdaptRawIndexTransform(double raw, double rawSecond) override;
  /// time delay <- time delay + offset * time base.
  void AssimilateIndexOffset(double indexOffset) override;
  std::string ToString() const override;

  double GetTimeDelay() const override { return timeDelay_; }
  void SetTimeDelay(double const& timeDelay) override { timeDelay_ = timeDelay; }
  double GetTimeBase() const override { return timeBase_; }
  void SetTimeBase(double const& timeBase) override { timeBase_ = timeBase; }

  double GetA0() const override { return GetTimeDelay(); }
  double GetA1() const override { return GetTimeBase(); }

  /// Appends the time delay and the time base, each followed by a blank, at 18 digits.
  void SerializeToString(std::string& text) const override;
  /// Reads the time delay and the time base and returns the rest of the line; an unreadable value
  /// sets it and the later one to 0 and returns the text unchanged, marked incomplete.
  ConstantsReadResult DeserializeFromStringChecked(std::string text) override;

private:
  double timeBase_ = 1.0;
  double timeDelay_ = 0.0;
};

}  // namespace qarn::calibration::Constants
