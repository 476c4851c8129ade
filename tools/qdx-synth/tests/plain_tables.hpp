#pragma once

// Plain parsing of variable tables and of the variable description table, for the tests.

#include "plain_reader.hpp"

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace plain {

struct Declaration {
  std::uint16_t index = 0;
  std::uint8_t type = 0;
  bool vector = false;
  std::vector<std::string> texts;  ///< permanent name, group, display name, value text, format, dimension
};

inline std::map<std::string, Declaration> declarations(const Bytes& b, std::uint64_t block) {
  std::map<std::string, Declaration> out;
  std::uint64_t e = block + le16(b, block + 8);
  const std::uint16_t count = le16(b, block + 10);
  for (std::uint16_t i = 0; i < count; ++i) {
    const std::uint16_t size = le16(b, e);
    Declaration d;
    d.index = le16(b, e + 2);
    d.type = b[e + 4];
    d.vector = b[e + 6] == 1;
    std::vector<std::size_t> offsets;
    for (int k = 0; k < 6; ++k) offsets.push_back(le16(b, e + 8 + 2 * static_cast<std::uint64_t>(k)));
    d.texts = textsByOffsets(b, e, offsets, size);
    out[d.texts[0]] = d;
    e += size;
  }
  return out;
}

/// One entry of any variable table, its values as text, integers or doubles.
struct TableEntry {
  std::uint16_t index = 0;
  std::vector<std::int32_t> ints;
  std::vector<double> doubles;
  std::vector<std::string> texts;
};

struct Table {
  std::uint16_t type = 0;
  std::optional<std::vector<std::uint8_t>> key;  ///< extended header: polarity, acq mode, MS level, scan mode
  std::vector<TableEntry> entries;
};

/// A table block; `declaredDouble` tells value entries of doubles from those of integers.
inline Table table(const Bytes& b, std::uint64_t at, const std::map<std::uint16_t, std::uint8_t>& declaredType) {
  Table t;
  t.type = le16(b, at + 4);
  const bool extended = t.type == 0x0D || t.type == 0x0E || (t.type >= 0x21 && t.type <= 0x23);
  if (extended) t.key = std::vector<std::uint8_t>(b.begin() + static_cast<std::ptrdiff_t>(at + 16), b.begin() + static_cast<std::ptrdiff_t>(at + 20));
  const std::uint16_t count = le16(b, at + 12);
  std::uint64_t e = at + le32(b, at + 8);
  const std::uint16_t kind = t.type & 0x0F;  // 1 value, 2 string, D value, E string, 1/2/3 typed
  for (std::uint16_t i = 0; i < count; ++i) {
    TableEntry entry;
    if (t.type == 0x01 || t.type == 0x0D) {
      entry.index = le16(b, e + 0);
      const auto type = declaredType.count(entry.index) ? declaredType.at(entry.index) : 5;
      if (type == 10) entry.doubles.push_back(f64(b, e + 2));
      else entry.ints.push_back(static_cast<std::int32_t>(le32(b, e + 2)));
      e += 10;
    } else if (t.type == 0x02 || t.type == 0x0E) {
      entry.index = le16(b, e + 2);
      entry.texts.push_back(text(b, e + 8, le16(b, e + 4)));
      e += le16(b, e);
    } else {
      const std::uint16_t size = le16(b, e);
      entry.index = le16(b, e + 2);
      const std::uint16_t values = le16(b, e + 4);
      if (kind == 1) {
        for (std::uint16_t v = 0; v < values; ++v) entry.ints.push_back(static_cast<std::int32_t>(le32(b, e + 8 + 4ull * v)));
      } else if (kind == 2) {
        for (std::uint16_t v = 0; v < values; ++v) entry.doubles.push_back(f64(b, e + 8 + 8ull * v));
      } else {
        std::string current;
        for (std::uint64_t p = e + 8; p < e + size; ++p) {
          if (b[p] == 0) {
            entry.texts.push_back(current);
            current.clear();
          } else {
            current.push_back(static_cast<char>(b[p]));
          }
        }
      }
      e += size;
    }
    t.entries.push_back(entry);
  }
  return t;
}

}  // namespace plain
