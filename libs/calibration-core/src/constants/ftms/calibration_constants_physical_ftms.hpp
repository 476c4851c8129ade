#pragma once

#include <calibration-core/interfaces/constants/deserialization.hpp>
#include <calibration-core/interfaces/constants/physical_ftms.hpp>
#include <calibration-core/interfaces/constants/physical_linear.hpp>
#include <calibration-core/interfaces/constants/serialization.hpp>

#include <memory>
#include <string>

namespace qarn::calibration::Constants {

/// Physical constants of the Fourier-transform models: the frequency axis of `size` points from
/// frequency low L to L + frequency width W, turned into the raw origin and step of the linear
/// view by the calibration mode (with L' = 0 for raw mode 1, else L):
///   modes 0, 1, 3: A0 = W + L', A1 = -W / (size - 1)
///   modes 4, 5, 6: A0 = W + L', A1 = -W / size
///   mode 2:        A0 = 0,      A1 = 1
/// Other modes make A0, A1, AssimilateIndexOffset and ToString throw std::invalid_argument.
/// The record's own operations go through its virtual accessors.
class CalibrationConstantsPhysicalFTMS : public virtual ICalibrationConstantsPhysicalFTMS,
                                         public virtual ICalibrationConstantsPhysicalLinear,
                                         public virtual ICalibrationSerializationConstants,
                                         public virtual ICalibrationDeserializationConstants {
public:
  /// Every field 0.
  CalibrationConstantsPhysicalFTMS() = default;
  /// Calibration mode and raw mode 0.
  CalibrationConstantsPhysicalFTMS(double frequencyLow, double frequencyWidth, int size);
  CalibrationConstantsPhysicalFTMS(CalibrationConstantsPhysicalFTMS const&) = default;

  std::unique_ptr<ICloneable> Clone() const override;

  /// True for another FTMS physical record whose frequencies agree within three ulps relative and
  /// whose size, calibration mode and raw mode are the same.
  bool Equals(ICalibrationConstantsPhysicalPtr const& other) const override;
  /// Frequency low <- the smaller of the two (the first unless the first is greater).
  void AdaptRawIndexTransform(double raw, double rawSecond) override;
  /// Modes 0, 1, 3: L <- L' - W * offset / (size - 1); modes 4, 5, 6: L <- L' - W * offset / size;
  /// both set the raw mode to 0. Mode 2: L <- L' only. Other modes throw and change nothing.
  void AssimilateIndexOffset(double indexOffset) override;
  std::string ToString() const override;

  int GetCalibMode() const override { return calibMode_; }
  void SetCalibMode(int const& calibMode) override { calibMode_ = calibMode; }
  int GetFTMSRawMode() const override { return rawMode_; }
  void SetFTMSRawMode(int const& rawMode) override { rawMode_ = rawMode; }
  double GetFrequencyLow() const override { return frequencyLow_; }
  void SetFrequencyLow(double const& frequencyLow) override { frequencyLow_ = frequencyLow; }
  double GetFrequencyWidth() const override { return frequencyWidth_; }
  void SetFrequencyWidth(double const& frequencyWidth) override { frequencyWidth_ = frequencyWidth; }
  int GetSize() const override { return size_; }
  void SetSize(int const& size) override { size_ = size; }

  double GetA0() const override;
  double GetA1() const override;

  /// Appends size, calibration mode, raw mode, frequency low and frequency width, each followed by
  /// a blank, the doubles at 18 digits.
  void SerializeToString(std::string& text) const override;
  /// Reads the five values of SerializeToString and returns the rest of the line (empty when the
  /// text ends with the width). An unreadable value sets it and the later ones to 0 and returns the
  /// text unchanged, marked incomplete.
  ConstantsReadResult DeserializeFromStringChecked(std::string text) override;

private:
  /// Frequency low, or 0 for raw mode 1.
  double lowOrigin() const;

  int calibMode_ = 0;
  int rawMode_ = 0;
  double frequencyLow_ = 0.0;
  double frequencyWidth_ = 0.0;
  int size_ = 0;
};

}  // namespace qarn::calibration::Constants
