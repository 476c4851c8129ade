#pragma once

#include "qdx2sql/qdxlib/var_tab_header.hpp"

#include <cstdint>
#include <string>
#include <vector>

namespace QARN::io::QDX {

/// One entry of a string table: its size (the next entry starts behind it), the variable's file
/// index and the text behind the 8-byte fixed part (trailing NULs stripped).
struct VarTabStringEntryBlock {
  static constexpr std::uint32_t kFixedBytes = 8;

  std::uint16_t entrySize = 0;
  std::uint16_t fileIndex = 0;
  std::uint16_t textLength = 0;
  std::string text;
};

/// A string table (type 0x0002 with the normal header, 0x000E with the extended one).
template <class Header>
class VarTabStringBlock {
 public:
  static constexpr std::uint16_t kResourceType =
      Header::kExtended ? ResourceType::kVarTabStringExtended : ResourceType::kVarTabString;

  Header header{ResourceHeader::preset(kResourceType)};
  std::vector<VarTabStringEntryBlock> entries;

  /// Reads the table at the reader's stream position. Every entry must hold its fixed part (so
  /// that the entry walk advances) and lie, with its text, inside the block.
  void Read(qarn::io::QDXBlockedReader& reader);
};

extern template class VarTabStringBlock<VarTabHeader>;
extern template class VarTabStringBlock<VarTabHeaderExtended>;

}  // namespace QARN::io::QDX
