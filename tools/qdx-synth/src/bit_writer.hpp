#pragma once

#include <cstdint>
#include <vector>

namespace qdxsynth::detail {

/// Appends bits to a byte vector, most significant bit first: the first bit written becomes the
/// top bit of the first byte. `flush` pads the last byte with zero bits.
class BitWriter {
 public:
  explicit BitWriter(std::vector<std::uint8_t>& out) : out_(out) {}

  /// Appends the low `n` bits of `value` (1 <= n <= 32), highest of them first.
  void write(std::uint32_t value, int n) {
    const std::uint64_t mask = (std::uint64_t{1} << n) - 1;
    accumulator_ = (accumulator_ << n) | (value & mask);
    pending_ += n;
    total_ += static_cast<std::uint64_t>(n);
    while (pending_ >= 8) {
      pending_ -= 8;
      out_.push_back(static_cast<std::uint8_t>(accumulator_ >> pending_));
    }
    accumulator_ &= (std::uint64_t{1} << pending_) - 1;
  }

  /// Writes the last, partly filled byte (zero bits after the data).
  void flush() {
    if (pending_ > 0) {
      out_.push_back(static_cast<std::uint8_t>(accumulator_ << (8 - pending_)));
      pending_ = 0;
      accumulator_ = 0;
    }
  }

  std::uint64_t bitsWritten() const { return total_; }

 private:
  std::vector<std::uint8_t>& out_;
  std::uint64_t accumulator_ = 0;
  int pending_ = 0;
  std::uint64_t total_ = 0;
};

}  // namespace qdxsynth::detail
