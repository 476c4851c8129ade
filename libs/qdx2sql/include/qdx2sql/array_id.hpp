#pragma once

#include <cstdint>

namespace qarn::io {

/// The id of a stored or computed array of an older-format acquisition: the absolute position of
/// its spectrum block in the main file (bits 0 to 55) and the array type (bits 56 to 63).
class ArrayId {
 public:
  static constexpr unsigned kTypeShift = 56;
  static constexpr std::uint64_t kPositionMask = (std::uint64_t{1} << kTypeShift) - 1;

  /// Array types.
  static constexpr std::uint8_t kLinePositions = 0x10;
  static constexpr std::uint8_t kLineIntensities = 0x11;
  static constexpr std::uint8_t kLineWidths = 0x12;
  static constexpr std::uint8_t kLinePeakAreas = 0x13;
  static constexpr std::uint8_t kLineSignalToNoise = 0x14;
  /// Computed from the line positions through the spectrum's calibration.
  static constexpr std::uint8_t kLineMz = 0x16;
  static constexpr std::uint8_t kProfileIntensities = 0x42;
  /// Computed for the profile's points through the spectrum's calibration.
  static constexpr std::uint8_t kProfileMz = 0x43;

  /// Throws Qdx2SqlFileFormatError "Offset >= (1<<56)." when the position needs more than 56 bits.
  ArrayId(std::uint64_t position, std::uint8_t type);
  /// An id as stored.
  static ArrayId fromValue(std::uint64_t value) { return ArrayId(value); }

  std::uint64_t value() const { return value_; }
  std::uint64_t position() const { return value_ & kPositionMask; }
  std::uint8_t type() const { return static_cast<std::uint8_t>(value_ >> kTypeShift); }

 private:
  explicit ArrayId(std::uint64_t value) : value_(value) {}
  std::uint64_t value_;
};

}  // namespace qarn::io
