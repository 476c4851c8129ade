/*
 * Decodes the 60-byte fixed part into fields, then reads the text and the pool behind it. The pool
 * index is used up in two steps: the first description is taken out here, and what remains goes to
 * the handler chain, which picks the variable table and the calibrations. Offsets stored in the
 * block count from its own start, not from the file's.
 */
#include "qdx2sql/qdxlib/analysis_header_block.hpp"

#include "qdx2sql/le_bytes.hpp"
#include "qdx2sql/qdx_blocked_reader.hpp"
#include "qdx2sql/qdxlib/pool_index.hpp"
#include "qdx2sql/qdxlib/qdx_util.hpp"

#include <array>

namespace QARN::io::QDX {

void AnalysisHeaderBlock::Read(qarn::io::QDXBlockedReader& reader) {
  const std::uint64_t start = reader.tell();
  std::array<std::uint8_t, kFixedBytes> fixed{};
  reader.read(fixed.data(), fixed.size());
  header = ResourceHeader::decode(fixed.data());
  CQDXUtil::BlockVerify(header, kResourceType, start, kFormatVersion);
  CQDXUtil::CheckBlockSize(header, start, kFixedBytes, reader);
  textOffset = loadLE<std::uint32_t>(fixed.data() + 12);
  poolOffset = loadLE<std::uint32_t>(fixed.data() + 16);
  textLength = loadLE<std::uint16_t>(fixed.data() + 24);
  timeBase = loadLE<std::uint32_t>(fixed.data() + 32);
  day = fixed[48];
  month = fixed[49];
  year = loadLE<std::uint16_t>(fixed.data() + 50);
  timeZoneOffset = loadLE<std::int16_t>(fixed.data() + 52);
  milliseconds = loadLE<std::uint16_t>(fixed.data() + 54);
  seconds = fixed[56];
  minutes = fixed[57];
  hours = fixed[58];

  const std::uint64_t end = start + header.size;
  CQDXUtil::ReadSequence(text, start, textOffset, textLength, reader, end);
  // A pool offset of 0 means there is no pool; description and pool then keep whatever an earlier
  // Read put into them.
  if (poolOffset == 0) return;

  CPoolIndex index;
  index.Init(start + poolOffset, end, reader);
  std::uint64_t position = 0;
  if (index.FindAndRemove(position, AnalysisDescriptionBlock::kResourceType)) {
    auto block = std::make_shared<AnalysisDescriptionBlock>();
    reader.SeekFromBeg(position);
    block->Read(reader);
    description = std::move(block);
  }
  pool.Read(index, reader);
}

}  // namespace QARN::io::QDX
