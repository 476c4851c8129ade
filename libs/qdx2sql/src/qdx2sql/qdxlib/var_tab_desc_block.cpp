/*
 * Loads the table of variable descriptions. Read checks the block header, then lets each
 * VarTabDescEntryBlock parse itself from the shared stream. The entries are chained through the
 * stream position: each one leaves it where its successor starts.
 */
#include "qdx2sql/qdxlib/var_tab_desc_block.hpp"

#include "qdx2sql/le_bytes.hpp"
#include "qdx2sql/qdx_blocked_reader.hpp"
#include "qdx2sql/qdxlib/qdx_util.hpp"

#include <array>

namespace QARN::io::QDX {

void VarTabDescBlock::Read(qarn::io::QDXBlockedReader& reader) {
  const std::uint64_t start = reader.tell();
  std::array<std::uint8_t, kFixedBytes> fixed{};
  reader.read(fixed.data(), fixed.size());
  header = ResourceHeader::decode(fixed.data());
  CQDXUtil::BlockVerify(header, kResourceType, start, kFormatVersion);
  CQDXUtil::CheckBlockSize(header, start, kFixedBytes, reader);
  entryOffset = loadLE<std::uint16_t>(fixed.data() + 8);
  entryCount = loadLE<std::uint16_t>(fixed.data() + 10);

  const std::uint64_t end = start + header.size;
  entries.clear();
  if (entryCount == 0) return;
  // An entry takes at least 20 bytes, so a count of 3 needs 60 bytes between the first entry and
  // the block's end.
  CQDXUtil::CheckInside(start + entryOffset, entryCount, VarTabDescEntryBlock::kFixedBytes, end,
                        "variable description entries");
  reader.SeekFromBeg(start + entryOffset);
  entries.reserve(entryCount);
  for (std::uint32_t i = 0; i < entryCount; ++i) {
    auto entry = std::make_shared<VarTabDescEntryBlock>();
    entry->Read(reader, end);
    entries.push_back(std::move(entry));
  }
}

}  // namespace QARN::io::QDX
