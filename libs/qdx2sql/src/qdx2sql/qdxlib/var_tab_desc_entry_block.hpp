#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace qarn::io {
class QDXBlockedReader;
}

namespace QARN::io::QDX {

/// One variable declaration of the variable description table: the variable's index within the
/// acquisition, its type code, its array flag and six texts (permanent name and display texts)
/// whose lengths follow from their offsets.
class VarTabDescEntryBlock {
 public:
  static constexpr std::uint32_t kFixedBytes = 20;
  static constexpr std::size_t kTextCount = 6;

  std::uint16_t entrySize = 0;
  std::uint16_t fileIndex = 0;
  std::uint8_t typeCode = 0;
  /// 1: the variable holds an array.
  std::uint8_t vectorFlag = 0;
  std::array<std::uint16_t, kTextCount> textOffsets{};
  std::array<std::string, kTextCount> texts;

  /// Reads the entry at the reader's stream position and leaves the stream at the next entry.
  /// The entry must hold its fixed part and end at or before `blockEnd`.
  void Read(qarn::io::QDXBlockedReader& reader, std::uint64_t blockEnd);

  const std::string& PermanentName() const { return texts[0]; }
  const std::string& DisplayGroupName() const { return texts[1]; }
  const std::string& DisplayName() const { return texts[2]; }
  const std::string& DisplayValueText() const { return texts[3]; }
  const std::string& DisplayFormat() const { return texts[4]; }
  /// Stored in Windows-1252.
  const std::string& DisplayDimension() const { return texts[5]; }
};

}  // namespace QARN::io::QDX
