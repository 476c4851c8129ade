#include "compression/variable_coder2.hpp"

#include "compression/msb_bit_writer.hpp"

namespace qarn::compression {

namespace {

/// Zero runs shorter than the run code (prefix + 32 bits) are written as single class-0 codes.
void flushZeros(MsbBitWriter& w, std::uint32_t& zeros, const SpecialZeroTable& t) {
  if (zeros == 0) return;
  const std::uint32_t runCodeBits = t.zeroRunPrefixLength() + 32u;
  if (zeros < runCodeBits) {
    // Each zero difference is the one-bit prefix of class 0.
    std::uint32_t left = zeros;
    while (left > 0) {
      const unsigned n = left > 32 ? 32u : static_cast<unsigned>(left);
      w.put(0xFFFFFFFFu, n);
      left -= n;
    }
  } else {
    w.put(1, t.zeroRunPrefixLength());
    w.put(zeros, 32);
  }
  zeros = 0;
}

}  // namespace

std::size_t VariableCoder2::Encode(const std::uint32_t* values, std::uint32_t count, std::uint8_t* out) const {
  const SpecialZeroTable& t = tables_;
  MsbBitWriter w(out);
  w.put(t.GetConfingData(), 32);
  for (const std::uint8_t width : t.widths()) w.put(width, 8);
  for (const std::uint8_t length : t.prefixLengths()) w.put(length, 8);
  w.put(t.signBits(), 32);
  w.put(t.zeroRunPrefixLength(), 32);

  const std::size_t classes = t.classCount();
  std::uint32_t zeros = 0;
  std::uint32_t previous = 0;
  for (std::uint32_t i = 0; i < count; ++i) {
    const std::uint32_t d = values[i] - previous;
    previous = values[i];
    if (d == 0) {
      ++zeros;
      continue;
    }
    flushZeros(w, zeros, t);
    const bool negative = static_cast<std::int32_t>(d) < 0;
    const std::uint32_t m = negative ? 0u - d : d;
    std::size_t c = 1;
    while (c + 1 < classes && m >= t.limit(c)) ++c;
    w.put(1, t.prefixLength(c));
    if (c + 1 == classes) {
      w.put(d, 32);
    } else {
      const std::uint64_t payload = (std::uint64_t{m - t.base(c)} << 1) | (negative ? 1u : 0u);
      w.put(payload, t.width(c) + 1u);
    }
  }
  flushZeros(w, zeros, t);
  w.put(1, 16);
  w.flushWord();
  return static_cast<std::size_t>(w.storedBits() / 8 + 3);
}

}  // namespace qarn::compression
