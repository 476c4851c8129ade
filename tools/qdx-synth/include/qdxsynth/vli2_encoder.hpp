#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace qdxsynth {

/// Magic number that opens a VLI2-compressed array.
inline constexpr std::uint32_t kVli2Magic = 0xEE77;

/// Appends one VLI2-compressed array to `out`: the magic number and the element count (u32 each,
/// little-endian), then the bit stream (configuration, one code per difference or run of zero
/// differences, end code) padded with zero bits to a whole 32-bit word, then three zero bytes (the
/// format's writers report their stream three bytes longer than the words they stored, and that
/// length is what an acquisition records). Signed and unsigned values give the same bytes.
void encodeVli2(std::span<const std::int32_t> values, std::vector<std::uint8_t>& out);
void encodeVli2(std::span<const std::uint32_t> values, std::vector<std::uint8_t>& out);

}  // namespace qdxsynth
