/*
 * Appends one zlib stream to the caller's vector, keeping the bytes already there and restoring
 * the old length when compression fails.
 */
#include <qdxsynth/zlib_encoder.hpp>

#include <zlib.h>

#include <stdexcept>
#include <string>

namespace qdxsynth {

void encodeZlib(std::span<const std::uint8_t> raw, int level, std::vector<std::uint8_t>& out) {
  if (level < 0 || level > 9) {
    throw std::invalid_argument("zlib level " + std::to_string(level) + " outside 0 to 9");
  }
  if (raw.size() > 0x7fffffffu) {
    throw std::runtime_error("zlib: array of " + std::to_string(raw.size()) + " bytes is too large");
  }
  const std::size_t start = out.size();
  uLong bound = compressBound(static_cast<uLong>(raw.size()));
  out.resize(start + bound);
  // Goes in as the room available and comes back as the bytes written, so the last resize cuts off
  // the unused part of the bound.
  uLongf length = bound;
  const int rc = compress2(out.data() + start, &length, raw.data(), static_cast<uLong>(raw.size()), level);
  if (rc != Z_OK) {
    out.resize(start);
    throw std::runtime_error("zlib compress2 failed with code " + std::to_string(rc));
  }
  out.resize(start + length);
}

}  // namespace qdxsynth
