#pragma once

#include <qdxsynth/blocks.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace qdxsynth {

/// Type codes of variable declarations (any other code is unsupported by readers).
inline constexpr std::uint8_t kVariableInt = 5;
inline constexpr std::uint8_t kVariableDouble = 10;
inline constexpr std::uint8_t kVariableText = 11;

/// One entry of the variable description table.
struct VariableDeclaration {
  std::uint16_t index = 0;   ///< the variable's index in this acquisition; values refer to it
  std::string permanentName;
  std::uint8_t typeCode = kVariableInt;
  bool vector = false;
  std::string displayGroupName;
  std::string displayName;
  std::string displayValueText;
  std::string displayFormat;
  std::string displayDimension;  ///< Windows-1252 bytes
};

/// The acquisition key of a per-key (extended) table, in the order the table header stores it.
struct TableKey {
  std::uint8_t polarity = 0;
  std::uint8_t acquisitionMode = 0;
  std::uint8_t msLevel = 0;
  std::uint8_t scanMode = 0;
};

/// A single number: an integer (stored in the first four bytes of the 8-byte slot) or a double.
struct ValueEntry {
  std::uint16_t index = 0;
  bool isDouble = false;
  std::int32_t integer = 0;
  double real = 0.0;

  static ValueEntry ofInt(std::uint16_t index, std::int32_t v) { return {index, false, v, 0.0}; }
  static ValueEntry ofDouble(std::uint16_t index, double v) { return {index, true, 0, v}; }
};

struct StringEntry {
  std::uint16_t index = 0;
  std::string text;  ///< Windows-1252 bytes
};

template <typename T>
struct ArrayEntry {
  std::uint16_t index = 0;
  std::vector<T> values;
};

/// The variable description table: the 12-byte fixed part, then one entry per declaration (20-byte
/// fixed part and its six texts, each closed by a NUL).
Bytes variableDescriptionBlock(const std::vector<VariableDeclaration>& declarations);

/// Value, string and typed tables. Without a key they carry the normal 16-byte header (types 0x0001,
/// 0x0002, 0x0011, 0x0012, 0x0013); with one the extended 20-byte header (0x000D, 0x000E, 0x0021,
/// 0x0022, 0x0023).
Bytes valueTable(const std::vector<ValueEntry>& entries, const std::optional<TableKey>& key = std::nullopt);
Bytes stringTable(const std::vector<StringEntry>& entries, const std::optional<TableKey>& key = std::nullopt);
Bytes typedIntTable(const std::vector<ArrayEntry<std::int32_t>>& entries, const std::optional<TableKey>& key = std::nullopt);
Bytes typedDoubleTable(const std::vector<ArrayEntry<double>>& entries, const std::optional<TableKey>& key = std::nullopt);
/// Every text of an entry is closed by a NUL byte.
Bytes typedStringTable(const std::vector<ArrayEntry<std::string>>& entries,
                       const std::optional<TableKey>& key = std::nullopt);

}  // namespace qdxsynth
