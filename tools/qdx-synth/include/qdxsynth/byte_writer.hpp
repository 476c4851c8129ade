#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace qdxsynth {

/// Appends little-endian values to a byte vector and patches them later at a known offset.
/// Floating values are written as IEEE 754 binary32 / binary64 bit patterns.
class ByteWriter {
 public:
  explicit ByteWriter(std::vector<std::uint8_t>& target) : bytes_(&target) {}

  std::size_t size() const { return bytes_->size(); }
  std::vector<std::uint8_t>& bytes() { return *bytes_; }
  const std::vector<std::uint8_t>& bytes() const { return *bytes_; }

  void u8(std::uint8_t v) { bytes_->push_back(v); }
  void u16(std::uint16_t v) { put(v, 2); }
  void u32(std::uint32_t v) { put(v, 4); }
  void u64(std::uint64_t v) { put(v, 8); }
  void s16(std::int16_t v) { put(static_cast<std::uint16_t>(v), 2); }
  void s32(std::int32_t v) { put(static_cast<std::uint32_t>(v), 4); }
  void f32(float v);
  void f64(double v);
  void zeros(std::size_t n) { bytes_->insert(bytes_->end(), n, 0); }
  void fill(std::size_t n, std::uint8_t value) { bytes_->insert(bytes_->end(), n, value); }
  void bytes(std::span<const std::uint8_t> data) { bytes_->insert(bytes_->end(), data.begin(), data.end()); }
  /// The characters of a text, without a terminator.
  void text(std::string_view t) { bytes_->insert(bytes_->end(), t.begin(), t.end()); }
  /// Zero bytes up to the next multiple of `alignment` (relative to the vector's start).
  void align(std::size_t alignment);

  void patchU16(std::size_t offset, std::uint16_t v) { patch(offset, v, 2); }
  void patchU32(std::size_t offset, std::uint32_t v) { patch(offset, v, 4); }
  void patchU64(std::size_t offset, std::uint64_t v) { patch(offset, v, 8); }

 private:
  void put(std::uint64_t v, int n) {
    for (int i = 0; i < n; ++i) {
      bytes_->push_back(static_cast<std::uint8_t>(v >> (8 * i)));
    }
  }
  void patch(std::size_t offset, std::uint64_t v, int n);

  std::vector<std::uint8_t>* bytes_;
};

/// Reads little-endian values from bytes; used by the generator's own checks and its tests.
std::uint16_t readU16(std::span<const std::uint8_t> b, std::size_t offset);
std::uint32_t readU32(std::span<const std::uint8_t> b, std::size_t offset);
std::uint64_t readU64(std::span<const std::uint8_t> b, std::size_t offset);
float readF32(std::span<const std::uint8_t> b, std::size_t offset);
double readF64(std::span<const std::uint8_t> b, std::size_t offset);

}  // namespace qdxsynth
