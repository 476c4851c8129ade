#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace qarn::compression {

/// Reads a bit string stored most significant bit first (byte k holds bits 8k to 8k+7, the first
/// in its top bit). Bits past the end of the bytes read as zeros; `consumedBits` against
/// `totalBits` tells whether a code reached into them. Inline: it runs once or twice per value.
class MsbBitReader {
 public:
  MsbBitReader(const std::uint8_t* data, std::size_t bytes)
      : p_(data), end_(data + bytes), total_(static_cast<std::uint64_t>(bytes) * 8) {}

  /// Makes at least 56 bits available to `peek`.
  void refill() {
    if (end_ - p_ >= 8) {
      std::uint64_t word;
      std::memcpy(&word, p_, 8);
      if constexpr (std::endian::native == std::endian::little) word = byteSwap(word);
      acc_ |= word >> count_;
      p_ += (63 - count_) >> 3;
      count_ |= 56;
    } else {
      while (count_ <= 56) {
        const std::uint64_t byte = p_ < end_ ? *p_++ : 0;
        acc_ |= byte << (56 - count_);
        count_ += 8;
      }
    }
  }

  /// Makes at least `n` bits (up to 56) available, refilling only when fewer are.
  void ensure(unsigned n) {
    if (count_ < n) refill();
  }

  /// The next n bits (1 to 56, after `refill`) as a number.
  std::uint64_t peek(unsigned n) const { return acc_ >> (64 - n); }
  /// The available bits left-aligned (for counting leading zeros).
  std::uint64_t window() const { return acc_; }
  void consume(unsigned n) {
    acc_ = n < 64 ? acc_ << n : 0;
    count_ -= n;
    consumed_ += n;
  }
  /// Refills, then takes the next n bits (1 to 32).
  std::uint64_t read(unsigned n) {
    refill();
    const std::uint64_t v = peek(n);
    consume(n);
    return v;
  }

  std::uint64_t consumedBits() const { return consumed_; }
  std::uint64_t totalBits() const { return total_; }
  bool exhausted() const { return consumed_ >= total_; }

 private:
  static std::uint64_t byteSwap(std::uint64_t v) {
    v = ((v & 0x00FF00FF00FF00FFull) << 8) | ((v >> 8) & 0x00FF00FF00FF00FFull);
    v = ((v & 0x0000FFFF0000FFFFull) << 16) | ((v >> 16) & 0x0000FFFF0000FFFFull);
    return (v << 32) | (v >> 32);
  }

  const std::uint8_t* p_;
  const std::uint8_t* end_;
  std::uint64_t acc_ = 0;
  unsigned count_ = 0;
  std::uint64_t consumed_ = 0;
  std::uint64_t total_;
};

}  // namespace qarn::compression
