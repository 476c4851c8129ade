#pragma once

#include <calibration-core/interfaces/constants/deserialization.hpp>
#include <calibration-core/interfaces/constants/physical_halvery.hpp>
#include <calibration-core/interfaces/constants/physical_linear.hpp>
#include <calibration-core/interfaces/constants/serialization.hpp>

#include <memory>
#include <string>

namespace qarn::calibration::Constants {

/// Physical constants of the ion-trap models: begin raw mass b and measurements per raw mass m, so
/// that raw = (b + index + index offset) / m; the linear view gives A0 = b / m and A1 = 1 / m.
class CalibrationConstantsPhysicalHalvery : public virtual ICalibrationConstantsPhysicalHalvery,
                                            public virtual ICalibrationConstantsPhysical,
                                            public virtual ICalibrationConstantsPhysicalLinear,
                                            public virtual ICalibrationSerializationConstants,
                                            public virtual ICalibrationDeserializationConstants {
public:
  /// b 0, m 1: raw = index.
  CalibrationConstantsPhysicalHalvery() = default;
  CalibrationConstantsPhysicalHalvery(double beginRawMass, double measurementsPerRawMass);
  CalibrationConstantsPhysicalHalvery(CalibrationConstantsPhysicalHalvery const&) = default;

  std::unique_ptr<ICloneable> Clone() const override;

  /// True for another ion-trap physical record whose m and b agree within three ulps relative.
  bool Equals(ICalibrationConstantsPhysicalPtr const& other) const override;
  /// Moves b by whole measurements so that raw(0) lies on the old grid at or just below `raw`:
  /// n = b + trunc(m * raw - b), one step up when raw > (n + 1) / m, one down when n / m > raw; no
  /// tolerance. `rawSecond` is not used. A step count that is not finite leaves b as it is.
  void AdaptRawIndexTransform(double raw, double rawSecond) override;
  /// b <- b + offset.
  void AssimilateIndexOffset(double indexOffset) override;
  std::string ToString() const override;

  double GetBeginRawMass() const override { return beginRawMass_; }
  void SetBeginRawMass(double const& b) override { beginRawMass_ = b; }
  double GetMeasurementsPerRawMass() const override { return measurementsPerRawMass_; }
  void SetMeasurementsPerRawMass(double const& m) override { measurementsPerRawMass_ = m; }

  double GetA0() const override { return GetBeginRawMass() / GetMeasurementsPerRawMass(); }
  double GetA1() const override { return 1.0 / GetMeasurementsPerRawMass(); }

  /// Appends b and m, each followed by a blank, at 18 digits.
  void SerializeToString(std::string& text) const override;
  /// Reads b, then m, and returns the rest of the line; an unreadable value sets it and the later
  /// one to 0 and returns the text unchanged, marked incomplete.
  ConstantsReadResult DeserializeFromStringChecked(std::string text) override;

private:
  double beginRawMass_ = 0.0;
  double measurementsPerRawMass_ = 1.0;
};

}  // namespace qarn::calibration::Constants
