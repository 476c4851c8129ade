#pragma once

#include "qdx2sql/qdxlib/var_tab_desc_entry_block.hpp"
#include "qdx2sql/resource_header.hpp"

#include <cstdint>
#include <memory>
#include <vector>

namespace QARN::io::QDX {

/// The variable description table (type 0x3002) of the analysis header's pool: one entry per
/// acquisition variable.
class VarTabDescBlock {
 public:
  static constexpr std::uint16_t kResourceType = ResourceType::kVarTabDescription;
  static constexpr std::uint32_t kFixedBytes = 12;

  ResourceHeader header = ResourceHeader::preset(kResourceType);
  std::uint16_t entryOffset = 0;
  std::uint16_t entryCount = 0;
  std::vector<std::shared_ptr<VarTabDescEntryBlock>> entries;

  /// Reads the table at the reader's stream position. Its entries must lie inside the block; the
  /// count is checked against the room they need before anything is reserved.
  void Read(qarn::io::QDXBlockedReader& reader);
};

}  // namespace QARN::io::QDX
