#pragma once

#include <cstddef>
#include <cstdint>

namespace qarn::compression {

/// Writes a bit string most significant bit first into a buffer the caller sized for it, in
/// whole 32-bit words stored most significant byte first. Inline: it runs once or twice per value.
class MsbBitWriter {
 public:
  explicit MsbBitWriter(std::uint8_t* out) : out_(out) {}

  /// Appends the low n bits of `value` (1 to 32).
  void put(std::uint64_t value, unsigned n) {
    value &= (std::uint64_t{1} << n) - 1;
    acc_ |= value << (64 - count_ - n);
    count_ += n;
    if (count_ >= 32) {
      const auto word = static_cast<std::uint32_t>(acc_ >> 32);
      out_[0] = static_cast<std::uint8_t>(word >> 24);
      out_[1] = static_cast<std::uint8_t>(word >> 16);
      out_[2] = static_cast<std::uint8_t>(word >> 8);
      out_[3] = static_cast<std::uint8_t>(word);
      out_ += 4;
      acc_ <<= 32;
      count_ -= 32;
      stored_ += 32;
    }
  }

  /// Stores the last, partly filled word (zero bits after the last bit put).
  void flushWord() {
    if (count_ == 0) return;
    put(0, 32 - count_);
  }
  /// Stores the whole bytes of the last word (zero bits after the last bit put) and returns the
  /// number of bits put in all.
  std::uint64_t flushBytes() {
    const std::uint64_t bits = stored_ + count_;
    const unsigned bytes = (count_ + 7) / 8;
    for (unsigned i = 0; i < bytes; ++i) out_[i] = static_cast<std::uint8_t>(acc_ >> (56 - 8 * i));
    out_ += bytes;
    acc_ = 0;
    count_ = 0;
    stored_ = bits;
    return bits;
  }

  /// Bits stored in whole words so far.
  std::uint64_t storedBits() const { return stored_; }

 private:
  std::uint8_t* out_;
  std::uint64_t acc_ = 0;
  unsigned count_ = 0;
  std::uint64_t stored_ = 0;
};

}  // namespace qarn::compression
