#include <qdxsynth/vlc_encoder.hpp>

#include "bit_writer.hpp"

#include <qdxsynth/byte_writer.hpp>

namespace qdxsynth {
namespace {

/// Class of a difference magnitude: prefix (leading zeros, then a 1), payload width and base.
struct VlcClass {
  int prefixLength;
  int width;
  std::uint32_t base;
};

constexpr VlcClass kClasses[] = {{1, 4, 0},   {2, 5, 16},  {3, 6, 48},    {4, 7, 112},
                                 {5, 8, 240}, {6, 9, 496}, {7, 10, 1008}};

void encodeStream(std::span<const std::uint32_t> bits32, std::vector<std::uint8_t>& out) {
  if (bits32.empty()) {
    return;
  }
  detail::BitWriter w(out);
  // The first value always goes out as an escape: 00000001 and the value itself.
  w.write(1, 8);
  w.write(bits32[0], 32);
  for (std::size_t i = 1; i < bits32.size(); ++i) {
    const std::uint32_t v = bits32[i];
    const auto d = static_cast<std::int32_t>(v - bits32[i - 1]);
    const bool negative = d < 0;
    // Magnitude as an unsigned number: 0 ... 2^31.
    const std::uint32_t m = negative ? 0u - static_cast<std::uint32_t>(d) : static_cast<std::uint32_t>(d);
    bool written = false;
    for (const VlcClass& c : kClasses) {
      if (m - c.base < (std::uint32_t{1} << c.width) && m >= c.base) {
        // Prefix: prefixLength - 1 zero bits and a one; then the payload and the sign bit.
        w.write(1, c.prefixLength);
        w.write(((m - c.base) << 1) | (negative ? 1u : 0u), c.width + 1);
        written = true;
        break;
      }
    }
    if (!written) {
      w.write(1, 8);
      w.write(v, 32);
    }
  }
  w.write(0, 8);
  w.write(1, 8);
  w.flush();
}

void encode(std::span<const std::uint32_t> bits32, std::uint32_t marker, std::vector<std::uint8_t>& out) {
  out.reserve(out.size() + 8 + bits32.size() * 2 + 8);
  ByteWriter header(out);
  header.u32(marker);
  header.u32(static_cast<std::uint32_t>(bits32.size()));
  encodeStream(bits32, out);
}

}  // namespace

void encodeVlc(std::span<const std::int32_t> values, std::vector<std::uint8_t>& out) {
  const std::span<const std::uint32_t> bits(reinterpret_cast<const std::uint32_t*>(values.data()), values.size());
  encode(bits, kVlcMarkerInt32, out);
}

void encodeVlc(std::span<const std::uint32_t> values, std::vector<std::uint8_t>& out) {
  encode(values, kVlcMarkerUInt32, out);
}

}  // namespace qdxsynth
