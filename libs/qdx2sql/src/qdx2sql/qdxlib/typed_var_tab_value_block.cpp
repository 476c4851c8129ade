/*
 * Parses a table of array-valued variables into `entries`. Read decodes and checks the block
 * header, then hands the entry range to ReadVecBlock, which walks the entries by their stored
 * sizes. Numbers go straight into an entry's vector, while texts arrive as raw bytes that
 * splitTexts cuts up.
 */
#include "qdx2sql/qdxlib/typed_var_tab_value_block.hpp"

#include "qdx2sql/le_bytes.hpp"
#include "qdx2sql/qdx_blocked_reader.hpp"
#include "qdx2sql/qdxlib/qdx_util.hpp"

#include <array>

namespace QARN::io::QDX {

namespace {

/// Texts ended by NUL bytes (bytes after the last NUL are dropped); the entry keeps none unless
/// there are exactly `count`.
void splitTexts(const std::vector<std::uint8_t>& payload, std::uint16_t count, std::vector<std::string>& out) {
  out.clear();
  if (payload.empty() || count == 0) return;
  std::string current;
  for (const std::uint8_t byte : payload) {
    if (byte == 0) {
      out.push_back(std::move(current));
      // A moved-from string has an unspecified content, so it is cleared before it collects the
      // next text.
      current.clear();
    } else {
      current.push_back(static_cast<char>(byte));
    }
  }
  // The bytes 'a' 0 'b' 0 with a count of 2 give "a" and "b"; with a count of 3 the result is
  // emptied, so a caller gets either all announced texts or none.
  if (out.size() != count) out.clear();
}

/// The entries of a typed table from `first` on.
template <class T>
void ReadVecBlock(std::vector<TypedVarTabValueEntryBlock<T>>& entries, std::uint64_t first, std::uint16_t count,
                  std::uint64_t blockEnd, qarn::io::QDXBlockedReader& reader) {
  constexpr std::uint32_t kFixed = TypedVarTabValueEntryBlock<T>::kFixedBytes;
  // This only proves room for `count` fixed parts. Entries are usually longer, so each one is
  // checked again with its own size below.
  CQDXUtil::CheckInside(first, count, kFixed, blockEnd, "typed table entries");
  reader.SeekFromBeg(first);
  entries.reserve(count);
  std::vector<std::uint8_t> payload;
  for (std::uint32_t i = 0; i < count; ++i) {
    const std::uint64_t s = reader.tell();
    std::array<std::uint8_t, kFixed> bytes{};
    reader.read(bytes.data(), bytes.size());
    TypedVarTabValueEntryBlock<T> entry;
    entry.entrySize = loadLE<std::uint16_t>(bytes.data());
    entry.fileIndex = loadLE<std::uint16_t>(bytes.data() + 2);
    entry.valueCount = loadLE<std::uint16_t>(bytes.data() + 4);
    CQDXUtil::CheckEntrySize(s, entry.entrySize, kFixed, blockEnd, "typed table entry");
    const std::uint64_t entryEnd = s + entry.entrySize;
    if constexpr (std::is_same_v<T, std::string>) {
      if (entry.entrySize > kFixed) {
        reader.SeekFromBeg(s + kFixed);
        reader.readValues(payload, entry.entrySize - kFixed);
        splitTexts(payload, entry.valueCount, entry.values);
      }
    } else {
      if (entry.valueCount != 0) {
        // The values are bounded by their own entry, not just by the block: an entry of 24 bytes
        // has 16 behind its fixed part, enough for two doubles or four s32.
        CQDXUtil::CheckInside(s + kFixed, entry.valueCount, sizeof(T), entryEnd, "typed table values");
        reader.SeekFromBeg(s + kFixed);
        reader.readValues(entry.values, entry.valueCount);
      }
    }
    // The stored size alone decides where the next entry starts, so bytes left unread behind the
    // values do not shift the walk.
    reader.SeekFromBeg(entryEnd);
    entries.push_back(std::move(entry));
  }
}

}  // namespace

template <class Header, class T>
void TypedVarTabValueBlock<Header, T>::Read(qarn::io::QDXBlockedReader& reader) {
  const std::uint64_t start = reader.tell();
  std::array<std::uint8_t, Header::kBytes> fixed{};
  reader.read(fixed.data(), fixed.size());
  header.decode(fixed.data());
  CQDXUtil::BlockVerify(header.header, kResourceType, start, kFormatVersion);
  CQDXUtil::CheckBlockSize(header.header, start, Header::kBytes, reader);
  entries.clear();
  // An empty table ends here, before its entry offset is used or checked.
  if (header.entryCount == 0) return;
  ReadVecBlock(entries, start + header.entryOffset, header.entryCount, start + header.header.size, reader);
}

// Read is defined in this file alone, so a further header and value combination needs a line here
// and a matching extern declaration in the header.
template class TypedVarTabValueBlock<VarTabHeader, std::int32_t>;
template class TypedVarTabValueBlock<VarTabHeader, double>;
template class TypedVarTabValueBlock<VarTabHeader, std::string>;
template class TypedVarTabValueBlock<VarTabHeaderExtended, std::int32_t>;
template class TypedVarTabValueBlock<VarTabHeaderExtended, double>;
template class TypedVarTabValueBlock<VarTabHeaderExtended, std::string>;

}  // namespace QARN::io::QDX
