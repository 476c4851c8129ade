#pragma once

#include "qdx2sql/resource_header.hpp"

#include <cstdint>
#include <string>

namespace QARN::io::QDX {

/// The instrument information (type 0x0024): three identification texts and extension entries
/// (each a 24-byte fixed part led by its size), which are walked and not kept.
class InstrumentInfoBlock {
 public:
  static constexpr std::uint16_t kResourceType = ResourceType::kInstrumentInfo;
  static constexpr std::uint32_t kFixedBytes = 40;
  static constexpr std::uint32_t kExtensionEntryBytes = 24;

  ResourceHeader header = ResourceHeader::preset(kResourceType);
  std::uint32_t textOffsets[3] = {0, 0, 0};
  std::uint16_t textLengths[3] = {0, 0, 0};
  std::uint32_t extensionOffset = 0;
  std::uint16_t extensionCount = 0;
  /// First, second and third text; the first and third make up the serial number.
  std::string texts[3];

  /// Reads the block, its texts and its extension entries at the reader's stream position; all
  /// must lie inside the block.
  void Read(qarn::io::QDXBlockedReader& reader);
};

}  // namespace QARN::io::QDX
