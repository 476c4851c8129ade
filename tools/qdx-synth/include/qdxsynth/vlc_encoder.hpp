#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace qdxsynth {

/// Type markers that open a VLC-compressed array (written, never read back by decoders).
inline constexpr std::uint32_t kVlcMarkerInt32 = 0xBCA3;
inline constexpr std::uint32_t kVlcMarkerUInt32 = 0xBCA2;

/// Appends one VLC-compressed array to `out`: the type marker and the element count (u32 each,
/// little-endian), then the prefix-coded differences of successive values, most significant bit
/// first, ended by the end code and padded with zero bits to a whole byte. An empty array is the
/// 8-byte header alone. Signed and unsigned values give the same stream for the same bit patterns;
/// only the marker differs.
void encodeVlc(std::span<const std::int32_t> values, std::vector<std::uint8_t>& out);
void encodeVlc(std::span<const std::uint32_t> values, std::vector<std::uint8_t>& out);

}  // namespace qdxsynth
