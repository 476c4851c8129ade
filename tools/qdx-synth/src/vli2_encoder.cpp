/*
 * Compresses 32-bit integers as variable-length codes of the differences between neighbours. A
 * difference is put into a class by its magnitude and written as a prefix, an offset within the
 * class and a sign bit. Zero differences are held back and written as a run before the next code.
 * The class tables are written ahead of the codes, so the stream carries the widths and prefix
 * lengths it was made with.
 */
#include <qdxsynth/vli2_encoder.hpp>

#include "bit_writer.hpp"

#include <qdxsynth/byte_writer.hpp>

namespace qdxsynth {
namespace {

constexpr int kClassCount = 9;
constexpr std::uint8_t kWidths[kClassCount] = {0, 4, 5, 6, 7, 9, 10, 11, 32};
constexpr std::uint8_t kPrefixLengths[kClassCount] = {1, 2, 3, 4, 5, 6, 7, 8, 9};
constexpr int kZeroRunPrefix = 10;
constexpr int kEndPrefix = 16;
/// The configuration that opens every stream: classes x 2 + 8 bytes.
constexpr std::uint32_t kConfigurationLength = kClassCount * 2 + 8;

struct Limits {
  std::uint32_t base[kClassCount];
  std::uint32_t limit[kClassCount];
};

// Each class starts where the one before it ends, and limits are exclusive: class 1 covers 1 to
// 16, class 2 covers 17 to 48, and class 7 ends at 3824. The last class takes everything above.
constexpr Limits makeLimits() {
  Limits l{};
  l.base[0] = 0;
  l.limit[0] = 1;
  l.base[1] = 1;
  for (int k = 1; k < kClassCount - 1; ++k) {
    l.limit[k] = l.base[k] + (std::uint32_t{1} << kWidths[k]);
    if (k + 1 < kClassCount - 1) {
      l.base[k + 1] = l.limit[k];
    }
  }
  l.base[kClassCount - 1] = 0;
  l.limit[kClassCount - 1] = 0xFFFFFFFFu;
  return l;
}

constexpr Limits kLimits = makeLimits();

void writePrefix(detail::BitWriter& w, int length) { w.write(1, length); }

void flushZeros(detail::BitWriter& w, std::uint32_t& zeros) {
  if (zeros == 0) {
    return;
  }
  // Single class-0 codes cost one bit each; a run code costs its prefix and 32 bits.
  if (zeros < static_cast<std::uint32_t>(kZeroRunPrefix + 32)) {
    for (std::uint32_t i = 0; i < zeros; ++i) {
      w.write(1, 1);
    }
  } else {
    writePrefix(w, kZeroRunPrefix);
    w.write(zeros, 32);
  }
  zeros = 0;
}

void encode(std::span<const std::uint32_t> v, std::vector<std::uint8_t>& out) {
  out.reserve(out.size() + 8 + 40 + v.size() * 2);
  ByteWriter header(out);
  header.u32(kVli2Magic);
  header.u32(static_cast<std::uint32_t>(v.size()));
  const std::size_t streamStart = out.size();
  detail::BitWriter w(out);
  // The length covers the 18 table bytes and the two words after them, 26 in all, but not itself.
  w.write(kConfigurationLength, 32);
  for (std::uint8_t width : kWidths) {
    w.write(width, 8);
  }
  for (std::uint8_t prefix : kPrefixLengths) {
    w.write(prefix, 8);
  }
  w.write(1, 32);               // sign bits per value
  w.write(kZeroRunPrefix, 32);  // prefix length of the zero-run code

  std::uint32_t zeros = 0;
  std::uint32_t previous = 0;
  for (const std::uint32_t value : v) {
    // The subtraction wraps modulo 2^32, so signed and unsigned input share this code. The first
    // value is coded as its difference from 0.
    const std::uint32_t d = value - previous;
    previous = value;
    if (d == 0) {
      ++zeros;
      continue;
    }
    // Pending zeros come before this difference in the input and must be written first.
    flushZeros(w, zeros);
    const auto sd = static_cast<std::int32_t>(d);
    const bool negative = sd < 0;
    const std::uint32_t m = negative ? 0u - d : d;
    int k = 1;
    while (k < kClassCount - 1 && !(m < kLimits.limit[k])) {
      ++k;
    }
    // A difference of 20 falls into class 2: a 3-bit prefix, then 20 - 17 = 3 and the sign in 6
    // bits.
    writePrefix(w, kPrefixLengths[k]);
    if (kWidths[k] < 32) {
      w.write(((m - kLimits.base[k]) << 1) | (negative ? 1u : 0u), kWidths[k] + 1);
    } else {
      // The last class stores the wrapped difference itself, so it needs no sign bit.
      w.write(d, 32);
    }
  }
  // Zeros at the end of the input have no later difference to flush them.
  flushZeros(w, zeros);
  writePrefix(w, kEndPrefix);
  w.flush();
  // Padding is counted from the start of the stream, not of the buffer, which may already hold
  // other data.
  while ((out.size() - streamStart) % 4 != 0) {
    out.push_back(0);
  }
  out.insert(out.end(), 3, 0);
}

}  // namespace

void encodeVli2(std::span<const std::int32_t> values, std::vector<std::uint8_t>& out) {
  encode(std::span<const std::uint32_t>(reinterpret_cast<const std::uint32_t*>(values.data()), values.size()), out);
}

void encodeVli2(std::span<const std::uint32_t> values, std::vector<std::uint8_t>& out) { encode(values, out); }

}  // namespace qdxsynth
