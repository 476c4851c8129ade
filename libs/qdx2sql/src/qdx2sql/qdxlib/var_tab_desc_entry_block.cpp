/*
 * Parses one variable description, whose six texts are located by 16-bit offsets relative to the
 * entry's start. The fixed part is decoded first, the entry size is checked, and only then are
 * text lengths derived and the texts fetched.
 */
#include "qdx2sql/qdxlib/var_tab_desc_entry_block.hpp"

#include "qdx2sql/le_bytes.hpp"
#include "qdx2sql/qdx_blocked_reader.hpp"
#include "qdx2sql/qdxlib/qdx_util.hpp"

namespace QARN::io::QDX {

void VarTabDescEntryBlock::Read(qarn::io::QDXBlockedReader& reader, std::uint64_t blockEnd) {
  const std::uint64_t start = reader.tell();
  std::array<std::uint8_t, kFixedBytes> fixed{};
  reader.read(fixed.data(), fixed.size());
  entrySize = loadLE<std::uint16_t>(fixed.data());
  fileIndex = loadLE<std::uint16_t>(fixed.data() + 2);
  typeCode = fixed[4];
  vectorFlag = fixed[6];
  // The six offsets fill bytes 8 to 19, the rest of the 20-byte fixed part; the last one is at
  // byte 18.
  for (std::size_t k = 0; k < kTextCount; ++k) textOffsets[k] = loadLE<std::uint16_t>(fixed.data() + 8 + 2 * k);
  CQDXUtil::CheckEntrySize(start, entrySize, kFixedBytes, blockEnd, "variable description entry");

  std::array<std::uint64_t, kTextCount> offsets{};
  std::array<std::uint64_t, kTextCount> lengths{};
  for (std::size_t k = 0; k < kTextCount; ++k) offsets[k] = textOffsets[k];
  CQDXUtil::TextLengths(offsets.data(), kTextCount, entrySize, lengths.data());
  for (std::size_t k = 0; k < kTextCount; ++k) {
    CQDXUtil::ReadSequence(texts[k], start, offsets[k], lengths[k], reader, start + entrySize);
  }
  // Reading the texts moves the stream, so it is set explicitly to the next entry, as the table's
  // loop expects.
  reader.SeekFromBeg(start + entrySize);
}

}  // namespace QARN::io::QDX
