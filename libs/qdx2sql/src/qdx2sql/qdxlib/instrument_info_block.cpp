/*
 * Reads the fixed part, the three texts it points to, and then steps through the extension entries
 * only to check that their sizes fit the block. Offsets count from the block's start.
 */
#include "qdx2sql/qdxlib/instrument_info_block.hpp"

#include "qdx2sql/le_bytes.hpp"
#include "qdx2sql/qdx_blocked_reader.hpp"
#include "qdx2sql/qdxlib/qdx_util.hpp"

#include <array>

namespace QARN::io::QDX {

void InstrumentInfoBlock::Read(qarn::io::QDXBlockedReader& reader) {
  const std::uint64_t start = reader.tell();
  std::array<std::uint8_t, kFixedBytes> fixed{};
  reader.read(fixed.data(), fixed.size());
  header = ResourceHeader::decode(fixed.data());
  CQDXUtil::BlockVerify(header, kResourceType, start, kFormatVersion);
  CQDXUtil::CheckBlockSize(header, start, kFixedBytes, reader);
  // The offsets lie at bytes 16, 20 and 24 and the lengths at 32, 34 and 36; bytes 28 to 31
  // between them hold the extension offset.
  for (std::size_t k = 0; k < 3; ++k) {
    textOffsets[k] = loadLE<std::uint32_t>(fixed.data() + 16 + 4 * k);
    textLengths[k] = loadLE<std::uint16_t>(fixed.data() + 32 + 2 * k);
  }
  extensionOffset = loadLE<std::uint32_t>(fixed.data() + 28);
  extensionCount = loadLE<std::uint16_t>(fixed.data() + 38);

  const std::uint64_t end = start + header.size;
  for (std::size_t k = 0; k < 3; ++k) {
    CQDXUtil::ReadSequence(texts[k], start, textOffsets[k], textLengths[k], reader, end);
  }
  if (extensionCount == 0) return;
  // Covers only the 24-byte fixed parts; the real size of each entry is checked in the loop.
  CQDXUtil::CheckInside(start + extensionOffset, extensionCount, kExtensionEntryBytes, end, "extension entries");
  reader.SeekFromBeg(start + extensionOffset);
  for (std::uint32_t i = 0; i < extensionCount; ++i) {
    const std::uint64_t entryStart = reader.tell();
    std::array<std::uint8_t, kExtensionEntryBytes> entry{};
    reader.read(entry.data(), entry.size());
    const auto entrySize = loadLE<std::uint16_t>(entry.data());
    CQDXUtil::CheckEntrySize(entryStart, entrySize, kExtensionEntryBytes, end, "extension entry");
    // Moves by the entry's own size, so an entry of 30 bytes puts the next one 30 bytes on, not
    // 24.
    reader.SeekFromBeg(entryStart + entrySize);
  }
}

}  // namespace QARN::io::QDX
