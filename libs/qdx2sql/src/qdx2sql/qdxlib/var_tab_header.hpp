#pragma once

#include "qdx2sql/resource_header.hpp"

#include <cstdint>

namespace QARN::io::QDX {

/// The header of a variable table (value, string or typed): 16 bytes. The values apply to every
/// acquisition key.
struct VarTabHeader {
  static constexpr std::uint32_t kBytes = 16;
  static constexpr bool kExtended = false;

  ResourceHeader header;
  /// Offset of the first entry, relative to the block's start.
  std::uint32_t entryOffset = 0;
  std::uint16_t entryCount = 0;

  /// Decodes the fields from the header's stored bytes.
  void decode(const std::uint8_t* bytes);
};

/// The extended header of a variable table: 20 bytes, adding the acquisition key the values apply
/// to, in the byte order of the quick-info records.
struct VarTabHeaderExtended {
  static constexpr std::uint32_t kBytes = 20;
  static constexpr bool kExtended = true;

  ResourceHeader header;
  std::uint32_t entryOffset = 0;
  std::uint16_t entryCount = 0;
  std::uint8_t polarity = 0;
  std::uint8_t acquisitionMode = 0;
  std::uint8_t msLevel = 0;
  std::uint8_t scanMode = 0;

  void decode(const std::uint8_t* bytes);
};

}  // namespace QARN::io::QDX
