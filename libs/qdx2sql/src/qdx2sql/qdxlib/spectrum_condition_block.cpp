/*
 * Reads a spectrum condition in two steps: the 40 fixed bytes supply the numbers and the pool's
 * offset, then a temporary CPoolIndex over the pool region tells the pool where its sub-blocks
 * start.
 */
#include "qdx2sql/qdxlib/spectrum_condition_block.hpp"

#include "qdx2sql/le_bytes.hpp"
#include "qdx2sql/qdx_blocked_reader.hpp"
#include "qdx2sql/qdxlib/pool_index.hpp"
#include "qdx2sql/qdxlib/qdx_util.hpp"

#include <qarn/logging/logger_stream.hpp>

#include <array>

namespace QARN::io::QDX {

void SpectrumConditionBlock::Read(qarn::io::QDXBlockedReader& reader) {
  static qarn::logging::Logger logger = qarn::logging::Logger::getLogger("qarn.io.qdx2sql.vartab");
  const std::uint64_t start = reader.tell();
  std::array<std::uint8_t, kFixedBytes> fixed{};
  reader.read(fixed.data(), fixed.size());
  header = ResourceHeader::decode(fixed.data());
  CQDXUtil::BlockVerify(header, kResourceType, start, kFormatVersion);
  // Has to pass before start + header.size can serve as the end of the pool.
  CQDXUtil::CheckBlockSize(header, start, kFixedBytes, reader);
  poolOffset = loadLE<std::uint32_t>(fixed.data() + 8);
  segmentNumber = loadLE<std::uint32_t>(fixed.data() + 12);
  conditionNumber = loadLE<std::uint32_t>(fixed.data() + 16);
  highResolution = loadLE<float>(fixed.data() + 36);
  if (poolOffset != 0) {
    CPoolIndex index;
    // The offset counts from the block's start: a block at 1000 with size 200 and offset 40 has
    // its pool in [1040, 1200).
    index.Init(start + poolOffset, start + header.size, reader);
    pool.Read(index, reader);
  }
  qarn::logging::LoggerStream(logger, qarn::logging::Level::TRACE)
      << "QDX: Spectrum condition #" << static_cast<std::int32_t>(conditionNumber) << " for segment #"
      << segmentNumber;
}

}  // namespace QARN::io::QDX
