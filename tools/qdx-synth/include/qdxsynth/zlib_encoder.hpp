#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace qdxsynth {

/// The level the format's own writers deflate with: stored blocks, no compression.
inline constexpr int kFormatZlibLevel = 0;

/// Appends one zlib stream (RFC 1950) of `raw` to `out`, deflated at `level` (0 to 9). Arrays are
/// stored this way as the bytes of their 4-byte elements, with no header of their own.
/// Throws std::runtime_error when zlib fails.
void encodeZlib(std::span<const std::uint8_t> raw, int level, std::vector<std::uint8_t>& out);

}  // namespace qdxsynth
