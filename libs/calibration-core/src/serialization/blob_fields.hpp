#pragma once

// Fixed-size little-endian records of the legacy calibration blob: built zero-filled and filled
// field by field at their byte offsets, and decoded from bytes read out of a blob.

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace qarn::calibration::detail {

/// A record under construction: `size` zero bytes, fields placed at their offsets.
class RecordBytes {
public:
  explicit RecordBytes(std::size_t size) : bytes_(size, 0) {}

  void f64(std::size_t offset, double value) { put(offset, std::bit_cast<std::uint64_t>(value), 8); }
  void i32(std::size_t offset, std::int32_t value) { put(offset, std::bit_cast<std::uint32_t>(value), 4); }
  void u32(std::size_t offset, std::uint32_t value) { put(offset, value, 4); }
  void u16(std::size_t offset, std::uint16_t value) { put(offset, value, 2); }
  void u8(std::size_t offset, std::uint8_t value) { put(offset, value, 1); }
  /// Appends the values as 64-bit reals behind what the record holds.
  void appendDoubles(std::vector<double> const& values) {
    for (double v : values) {
      std::size_t const at = bytes_.size();
      bytes_.resize(at + 8);
      put(at, std::bit_cast<std::uint64_t>(v), 8);
    }
  }
  /// Appends another record's bytes.
  void append(RecordBytes const& other) { bytes_.insert(bytes_.end(), other.bytes_.begin(), other.bytes_.end()); }

  std::vector<unsigned char> const& bytes() const { return bytes_; }

private:
  void put(std::size_t offset, std::uint64_t value, std::size_t width) {
    for (std::size_t i = 0; i < width; ++i) bytes_[offset + i] = static_cast<unsigned char>(value >> (8 * i));
  }

  std::vector<unsigned char> bytes_;
};

/// Little-endian fields of bytes read from a blob.
inline std::uint64_t littleEndian(unsigned char const* p, std::size_t width) {
  std::uint64_t v = 0;
  for (std::size_t i = width; i-- > 0;) v = (v << 8) | p[i];
  return v;
}
inline double f64At(unsigned char const* p, std::size_t offset) { return std::bit_cast<double>(littleEndian(p + offset, 8)); }
inline std::int32_t i32At(unsigned char const* p, std::size_t offset) {
  return std::bit_cast<std::int32_t>(static_cast<std::uint32_t>(littleEndian(p + offset, 4)));
}
inline std::uint32_t u32At(unsigned char const* p, std::size_t offset) { return static_cast<std::uint32_t>(littleEndian(p + offset, 4)); }
inline std::uint16_t u16At(unsigned char const* p, std::size_t offset) { return static_cast<std::uint16_t>(littleEndian(p + offset, 2)); }
inline std::uint8_t u8At(unsigned char const* p, std::size_t offset) { return p[offset]; }

/// The most elements a 16-bit count field holds.
inline constexpr std::size_t kMaxBlobCount = 65535;

}  // namespace qarn::calibration::detail
