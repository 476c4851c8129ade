/*
 * Decodes the two variable table headers from little-endian bytes; both share the layout up to the
 * entry count, and the caller must supply the full 16 or 20 bytes because no length is passed.
 */
#include "qdx2sql/qdxlib/var_tab_header.hpp"

#include "qdx2sql/le_bytes.hpp"

namespace QARN::io::QDX {

void VarTabHeader::decode(const std::uint8_t* bytes) {
  header = ResourceHeader::decode(bytes);
  entryOffset = loadLE<std::uint32_t>(bytes + 8);
  entryCount = loadLE<std::uint16_t>(bytes + 12);
}

void VarTabHeaderExtended::decode(const std::uint8_t* bytes) {
  header = ResourceHeader::decode(bytes);
  entryOffset = loadLE<std::uint32_t>(bytes + 8);
  entryCount = loadLE<std::uint16_t>(bytes + 12);
  polarity = bytes[16];
  acquisitionMode = bytes[17];
  msLevel = bytes[18];
  scanMode = bytes[19];
}

}  // namespace QARN::io::QDX
