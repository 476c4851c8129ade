/*
 * Decodes the header common to the blocks, byte by byte and so independent of the host's byte
 * order.
 */
#include "qdx2sql/resource_header.hpp"

#include "qdx2sql/qdx_blocked_reader.hpp"

namespace QARN::io::QDX {

ResourceHeader ResourceHeader::decode(const std::uint8_t* bytes) {
  ResourceHeader h;
  // The bytes 10 01 00 00 (hex) give 0x110, which is 272. Widening first keeps the shift by 24 out
  // of the sign bit of an int.
  h.size = std::uint32_t{bytes[0]} | std::uint32_t{bytes[1]} << 8 | std::uint32_t{bytes[2]} << 16 |
           std::uint32_t{bytes[3]} << 24;
  h.type = static_cast<std::uint16_t>(bytes[4] | bytes[5] << 8);
  h.version = static_cast<std::uint16_t>(bytes[6] | bytes[7] << 8);
  return h;
}

ResourceHeader ResourceHeader::read(qarn::io::QDXBlockedReader& reader) {
  std::array<std::uint8_t, kBytes> bytes{};
  reader.read(bytes.data(), bytes.size());
  return decode(bytes.data());
}

}  // namespace QARN::io::QDX
