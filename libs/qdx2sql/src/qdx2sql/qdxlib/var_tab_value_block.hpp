#pragma once

#include "qdx2sql/qdxlib/var_tab_header.hpp"

#include <array>
#include <cstdint>
#include <vector>

namespace QARN::io::QDX {

/// One entry of a value table: the variable's file index and an 8-byte value slot (an s32 in its
/// first 4 bytes for integer variables, an f64 for double ones).
struct VarTabValueEntryBlock {
  static constexpr std::uint32_t kBytes = 10;

  std::uint16_t fileIndex = 0;
  std::array<std::uint8_t, 8> value{};

  /// The slot's first 4 bytes as a little-endian s32.
  std::int32_t AsInt() const;
  /// The whole slot as a little-endian f64.
  double AsDouble() const;
};

/// A value table (type 0x0001 with the normal header, 0x000D with the extended one): entries of
/// 10 bytes packed one after another.
template <class Header>
class VarTabValueBlock {
 public:
  static constexpr std::uint16_t kResourceType =
      Header::kExtended ? ResourceType::kVarTabValueExtended : ResourceType::kVarTabValue;

  Header header{ResourceHeader::preset(kResourceType)};
  std::vector<VarTabValueEntryBlock> entries;

  /// Reads the table at the reader's stream position; its entries must lie inside the block.
  void Read(qarn::io::QDXBlockedReader& reader);
};

extern template class VarTabValueBlock<VarTabHeader>;
extern template class VarTabValueBlock<VarTabHeaderExtended>;

}  // namespace QARN::io::QDX
