#pragma once

#include "qdx2sql/qdxlib/var_tab_header.hpp"

#include <cstdint>
#include <string>
#include <type_traits>
#include <vector>

namespace QARN::io::QDX {

/// One entry of a typed table: its size (the next entry starts behind it), the variable's file
/// index and an array of values: s32 or f64 numbers, or texts each ended by a NUL byte.
template <class T>
struct TypedVarTabValueEntryBlock {
  static constexpr std::uint32_t kFixedBytes = 8;

  std::uint16_t entrySize = 0;
  std::uint16_t fileIndex = 0;
  std::uint16_t valueCount = 0;
  std::vector<T> values;
};

/// A typed table of int (0x0011 / 0x0021), double (0x0012 / 0x0022) or text (0x0013 / 0x0023)
/// arrays, with the normal or the extended header.
template <class Header, class T>
class TypedVarTabValueBlock {
  static_assert(std::is_same_v<T, std::int32_t> || std::is_same_v<T, double> || std::is_same_v<T, std::string>);

 public:
  static constexpr std::uint16_t kResourceType =
      std::is_same_v<T, std::int32_t>
          ? (Header::kExtended ? ResourceType::kTypedVarTabIntExtended : ResourceType::kTypedVarTabInt)
      : std::is_same_v<T, double>
          ? (Header::kExtended ? ResourceType::kTypedVarTabDoubleExtended : ResourceType::kTypedVarTabDouble)
          : (Header::kExtended ? ResourceType::kTypedVarTabStringExtended : ResourceType::kTypedVarTabString);

  Header header{ResourceHeader::preset(kResourceType)};
  std::vector<TypedVarTabValueEntryBlock<T>> entries;

  /// Reads the table at the reader's stream position. Every entry must hold its fixed part and lie
  /// inside the block, and its values inside the entry. A text entry whose NUL-ended texts do not
  /// number its value count keeps no values.
  void Read(qarn::io::QDXBlockedReader& reader);
};

extern template class TypedVarTabValueBlock<VarTabHeader, std::int32_t>;
extern template class TypedVarTabValueBlock<VarTabHeader, double>;
extern template class TypedVarTabValueBlock<VarTabHeader, std::string>;
extern template class TypedVarTabValueBlock<VarTabHeaderExtended, std::int32_t>;
extern template class TypedVarTabValueBlock<VarTabHeaderExtended, double>;
extern template class TypedVarTabValueBlock<VarTabHeaderExtended, std::string>;

}  // namespace QARN::io::QDX
