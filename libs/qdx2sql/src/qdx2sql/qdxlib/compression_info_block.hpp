#pragma once

#include "qdx2sql/qdxlib/compression_info_entry_block.hpp"
#include "qdx2sql/resource_header.hpp"

#include <cstdint>
#include <vector>

namespace QARN::io::QDX {

/// The compression information (type 0x4003): which array compressor the acquisition uses.
class CompressionInfoBlock {
 public:
  static constexpr std::uint16_t kResourceType = ResourceType::kCompressionInfo;
  static constexpr std::uint32_t kFixedBytes = 12;

  ResourceHeader header = ResourceHeader::preset(kResourceType);
  std::uint16_t entryOffset = 0;
  std::uint8_t entryCount = 0;
  std::vector<CompressionInfoEntryBlock> entries;

  /// Reads the block and its entries at the reader's stream position; the entries must lie
  /// inside the block.
  void Read(qarn::io::QDXBlockedReader& reader);
};

}  // namespace QARN::io::QDX
