/*
 * Loads a table of single-text entries for either header kind. Read validates the block, then
 * walks the entries, taking each text by its stored length and each step by its stored entry size.
 */
#include "qdx2sql/qdxlib/var_tab_string_block.hpp"

#include "qdx2sql/le_bytes.hpp"
#include "qdx2sql/qdx_blocked_reader.hpp"
#include "qdx2sql/qdxlib/qdx_util.hpp"

#include <array>

namespace QARN::io::QDX {

template <class Header>
void VarTabStringBlock<Header>::Read(qarn::io::QDXBlockedReader& reader) {
  const std::uint64_t start = reader.tell();
  std::array<std::uint8_t, Header::kBytes> fixed{};
  reader.read(fixed.data(), fixed.size());
  header.decode(fixed.data());
  CQDXUtil::BlockVerify(header.header, kResourceType, start, kFormatVersion);
  CQDXUtil::CheckBlockSize(header.header, start, Header::kBytes, reader);
  // Clearing before the early return keeps a reused object from showing the entries of an earlier
  // table.
  entries.clear();
  if (header.entryCount == 0) return;
  const std::uint64_t end = start + header.header.size;
  const std::uint64_t first = start + header.entryOffset;
  CQDXUtil::CheckInside(first, header.entryCount, VarTabStringEntryBlock::kFixedBytes, end, "string table entries");
  reader.SeekFromBeg(first);
  entries.reserve(header.entryCount);
  for (std::uint32_t i = 0; i < header.entryCount; ++i) {
    const std::uint64_t s = reader.tell();
    std::array<std::uint8_t, VarTabStringEntryBlock::kFixedBytes> bytes{};
    reader.read(bytes.data(), bytes.size());
    VarTabStringEntryBlock entry;
    entry.entrySize = loadLE<std::uint16_t>(bytes.data());
    entry.fileIndex = loadLE<std::uint16_t>(bytes.data() + 2);
    entry.textLength = loadLE<std::uint16_t>(bytes.data() + 4);
    CQDXUtil::CheckEntrySize(s, entry.entrySize, VarTabStringEntryBlock::kFixedBytes, end, "string table entry");
    CQDXUtil::ReadSequence(entry.text, s, VarTabStringEntryBlock::kFixedBytes, entry.textLength, reader, end);
    // The step uses the entry size, not the text length: an entry at 100 with size 24 and text
    // length 11 has its text at 108 to 118, and the next entry starts at 124.
    reader.SeekFromBeg(s + entry.entrySize);
    entries.push_back(std::move(entry));
  }
}

template class VarTabStringBlock<VarTabHeader>;
template class VarTabStringBlock<VarTabHeaderExtended>;

}  // namespace QARN::io::QDX
