/*
 * Builds the blocks that declare variables and the tables that hold their values, each in a new
 * buffer that it returns. Tables share a header, which switches to an extended block type when a
 * key is given. Entries of varying length start with a zero size field that is patched once the
 * entry is complete, while plain value entries have a fixed size and need none. Counts, sizes and
 * text offsets are 16 bits wide, and one that does not fit throws before any buffer is returned.
 */
#include <qdxsynth/variable_tables.hpp>

#include <qdxsynth/byte_writer.hpp>

#include <stdexcept>
#include <string>

namespace qdxsynth {
namespace {

// Throws instead of truncating, since a shortened size or offset would still look valid in the
// block.
std::uint16_t u16Checked(std::size_t v, const char* what) {
  if (v > 0xffff) {
    throw std::length_error(std::string(what) + " exceeds 65535");
  }
  return static_cast<std::uint16_t>(v);
}

/// Writes the table header; returns the block start. The entry offset follows the header.
std::size_t tableHeader(Bytes& out, std::uint16_t normalType, std::uint16_t extendedType, std::size_t count,
                        const std::optional<TableKey>& key) {
  ByteWriter w(out);
  const std::size_t start = beginBlock(out, key ? extendedType : normalType);
  // The key adds four bytes to the header, so the entry offset grows from 16 to 20.
  w.u32(key ? 20 : 16);
  w.u16(u16Checked(count, "variable table entry count"));
  w.u16(0);
  if (key) {
    w.u8(key->polarity);
    w.u8(key->acquisitionMode);
    w.u8(key->msLevel);
    w.u8(key->scanMode);
  }
  return start;
}

// Pads first and patches afterwards, so the entry size includes the padding. For an entry at an
// even offset, 8 bytes of head and 5 of text make 13, stored as 14, while the text length field
// still says 5.
void sizedEntryEnd(Bytes& out, std::size_t entryStart) {
  ByteWriter w(out);
  w.align(2);
  w.patchU16(entryStart, u16Checked(out.size() - entryStart, "variable table entry"));
}

}  // namespace

Bytes variableDescriptionBlock(const std::vector<VariableDeclaration>& declarations) {
  Bytes out;
  ByteWriter w(out);
  const std::size_t start = beginBlock(out, restype::kVariableDescriptions);
  w.u16(12);
  w.u16(u16Checked(declarations.size(), "variable declaration count"));
  for (const VariableDeclaration& d : declarations) {
    const std::size_t entry = out.size();
    const std::string texts[6] = {d.permanentName, d.displayGroupName, d.displayName,
                                  d.displayValueText, d.displayFormat, d.displayDimension};
    w.u16(0);  // entry size, patched below
    w.u16(d.index);
    w.u8(d.typeCode);
    w.u8(0);
    w.u8(d.vector ? 1 : 0);
    w.u8(0);
    // The texts follow 8 bytes of fixed fields and six 2-byte offsets. If the first text takes 5
    // stored bytes, the third takes 7 and the others are empty, the offsets are 20, 0, 25, 0, 0, 0
    // and the entry is 32 bytes long.
    std::size_t offset = 20;
    for (const std::string& t : texts) {
      w.u16(t.empty() ? 0 : u16Checked(offset, "variable declaration"));
      if (!t.empty()) {
        offset += storedText(t).size();
      }
    }
    // Must visit the texts in the same order and skip the same ones as the loop above, or the
    // offsets point to the wrong text.
    for (const std::string& t : texts) {
      if (!t.empty()) {
        w.text(storedText(t));
      }
    }
    // The last text runs to the entry's end, so no padding follows it.
    w.patchU16(entry, u16Checked(out.size() - entry, "variable declaration"));
  }
  endBlock(out, start);
  return out;
}

Bytes valueTable(const std::vector<ValueEntry>& entries, const std::optional<TableKey>& key) {
  Bytes out;
  ByteWriter w(out);
  const std::size_t start = tableHeader(out, restype::kValueTable, restype::kValueTableExtended, entries.size(), key);
  for (const ValueEntry& e : entries) {
    w.u16(e.index);
    if (e.isDouble) {
      w.f64(e.real);
    } else {
      w.s32(e.integer);
      // Fills the integer up to the 8 bytes of a double, so every entry takes 10 bytes whichever
      // kind it holds.
      w.u32(0);
    }
  }
  endBlock(out, start);
  return out;
}

Bytes stringTable(const std::vector<StringEntry>& entries, const std::optional<TableKey>& key) {
  Bytes out;
  ByteWriter w(out);
  const std::size_t start = tableHeader(out, restype::kStringTable, restype::kStringTableExtended, entries.size(), key);
  for (const StringEntry& e : entries) {
    const std::size_t entry = out.size();
    // An empty text bypasses storedText and is written with length 0, which leaves an 8-byte
    // entry.
    const std::string text = e.text.empty() ? std::string() : storedText(e.text);
    w.u16(0);
    w.u16(e.index);
    w.u16(u16Checked(text.size(), "string entry"));
    w.u16(0);
    w.text(text);
    sizedEntryEnd(out, entry);
  }
  endBlock(out, start);
  return out;
}

// The entry size sets a lower limit than the value count: 16381 values make 65532 bytes, and one
// more makes 65536 and throws.
Bytes typedIntTable(const std::vector<ArrayEntry<std::int32_t>>& entries, const std::optional<TableKey>& key) {
  Bytes out;
  ByteWriter w(out);
  const std::size_t start =
      tableHeader(out, restype::kTypedIntTable, restype::kTypedIntTableExtended, entries.size(), key);
  for (const auto& e : entries) {
    const std::size_t entry = out.size();
    w.u16(0);
    w.u16(e.index);
    w.u16(u16Checked(e.values.size(), "typed entry value count"));
    w.u16(0);
    for (std::int32_t v : e.values) {
      w.s32(v);
    }
    sizedEntryEnd(out, entry);
  }
  endBlock(out, start);
  return out;
}

// Laid out like the integer table but with 8-byte values, so an entry holds at most 8190 of them
// (65528 bytes).
Bytes typedDoubleTable(const std::vector<ArrayEntry<double>>& entries, const std::optional<TableKey>& key) {
  Bytes out;
  ByteWriter w(out);
  const std::size_t start =
      tableHeader(out, restype::kTypedDoubleTable, restype::kTypedDoubleTableExtended, entries.size(), key);
  for (const auto& e : entries) {
    const std::size_t entry = out.size();
    w.u16(0);
    w.u16(e.index);
    w.u16(u16Checked(e.values.size(), "typed entry value count"));
    w.u16(0);
    for (double v : e.values) {
      w.f64(v);
    }
    sizedEntryEnd(out, entry);
  }
  endBlock(out, start);
  return out;
}

Bytes typedStringTable(const std::vector<ArrayEntry<std::string>>& entries, const std::optional<TableKey>& key) {
  Bytes out;
  ByteWriter w(out);
  const std::size_t start =
      tableHeader(out, restype::kTypedStringTable, restype::kTypedStringTableExtended, entries.size(), key);
  for (const auto& e : entries) {
    const std::size_t entry = out.size();
    w.u16(0);
    w.u16(e.index);
    w.u16(u16Checked(e.values.size(), "typed entry value count"));
    w.u16(0);
    // The strings have no lengths of their own; the NUL ends each one and an empty string is a
    // lone NUL. "a" and "bc" give 8 + 2 + 3 = 13 bytes, so the next entry can start at an odd
    // offset.
    for (const std::string& t : e.values) {
      w.text(t);
      w.u8(0);
    }
    // No padding: bytes after the last NUL would be dropped by readers, but keep the payload exact.
    w.patchU16(entry, u16Checked(out.size() - entry, "typed string entry"));
  }
  endBlock(out, start);
  return out;
}

}  // namespace qdxsynth
