/*
 * Turns numbers into little-endian bytes and back, on whatever host it runs, by shifting instead
 * of copying memory. Floating-point values travel as their bit patterns, so NaN and infinities
 * pass through.
 */
#include <qdxsynth/byte_writer.hpp>

#include <bit>
#include <stdexcept>

namespace qdxsynth {

void ByteWriter::f32(float v) { put(std::bit_cast<std::uint32_t>(v), 4); }

void ByteWriter::f64(double v) { put(std::bit_cast<std::uint64_t>(v), 8); }

// Pads relative to the start of the whole vector, not of a block inside it; `alignment` is a
// divisor and must not be 0.
void ByteWriter::align(std::size_t alignment) {
  while (bytes_->size() % alignment != 0) {
    bytes_->push_back(0);
  }
}

// Overwrites bytes that are already there and never grows the vector, so the place must have been
// reserved first.
void ByteWriter::patch(std::size_t offset, std::uint64_t v, int n) {
  if (offset + static_cast<std::size_t>(n) > bytes_->size()) {
    throw std::out_of_range("ByteWriter: patch beyond the written bytes");
  }
  for (int i = 0; i < n; ++i) {
    (*bytes_)[offset + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(v >> (8 * i));
  }
}

namespace {

std::uint64_t readLe(std::span<const std::uint8_t> b, std::size_t offset, int n) {
  if (offset + static_cast<std::size_t>(n) > b.size()) {
    throw std::out_of_range("read beyond the end of the bytes");
  }
  // Starts at the highest byte so that each shift makes room for the next lower one: 34 12 becomes
  // 0x12, then 0x1234.
  std::uint64_t v = 0;
  for (int i = n - 1; i >= 0; --i) {
    v = (v << 8) | b[offset + static_cast<std::size_t>(i)];
  }
  return v;
}

}  // namespace

std::uint16_t readU16(std::span<const std::uint8_t> b, std::size_t offset) {
  return static_cast<std::uint16_t>(readLe(b, offset, 2));
}
std::uint32_t readU32(std::span<const std::uint8_t> b, std::size_t offset) {
  return static_cast<std::uint32_t>(readLe(b, offset, 4));
}
std::uint64_t readU64(std::span<const std::uint8_t> b, std::size_t offset) { return readLe(b, offset, 8); }
float readF32(std::span<const std::uint8_t> b, std::size_t offset) {
  return std::bit_cast<float>(static_cast<std::uint32_t>(readLe(b, offset, 4)));
}
double readF64(std::span<const std::uint8_t> b, std::size_t offset) {
  return std::bit_cast<double>(readLe(b, offset, 8));
}

}  // namespace qdxsynth
