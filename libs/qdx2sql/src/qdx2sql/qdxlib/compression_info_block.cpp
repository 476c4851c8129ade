/*
 * Reads the fixed part, then walks the entry list that starts entryOffset bytes behind the block's
 * start, and lets each entry read itself.
 */
#include "qdx2sql/qdxlib/compression_info_block.hpp"

#include "qdx2sql/le_bytes.hpp"
#include "qdx2sql/qdx_blocked_reader.hpp"
#include "qdx2sql/qdxlib/qdx_util.hpp"

#include <array>

namespace QARN::io::QDX {

void CompressionInfoBlock::Read(qarn::io::QDXBlockedReader& reader) {
  const std::uint64_t start = reader.tell();
  std::array<std::uint8_t, kFixedBytes> fixed{};
  reader.read(fixed.data(), fixed.size());
  header = ResourceHeader::decode(fixed.data());
  CQDXUtil::BlockVerify(header, kResourceType, start, kFormatVersion);
  CQDXUtil::CheckBlockSize(header, start, kFixedBytes, reader);
  entryOffset = loadLE<std::uint16_t>(fixed.data() + 8);
  entryCount = fixed[10];

  entries.clear();
  if (entryCount == 0) return;
  const std::uint64_t end = start + header.size;
  // Counts 24 bytes an entry, so 2 entries need 48. An entry can be longer, which is why
  // entry.Read gets the block's end too.
  CQDXUtil::CheckInside(start + entryOffset, entryCount, CompressionInfoEntryBlock::kFixedBytes, end,
                        "compression info entries");
  reader.SeekFromBeg(start + entryOffset);
  entries.reserve(entryCount);
  // No seek is needed between entries, as each Read leaves the stream where the next one starts.
  for (std::uint32_t i = 0; i < entryCount; ++i) {
    CompressionInfoEntryBlock entry;
    entry.Read(reader, end);
    entries.push_back(std::move(entry));
  }
}

}  // namespace QARN::io::QDX
