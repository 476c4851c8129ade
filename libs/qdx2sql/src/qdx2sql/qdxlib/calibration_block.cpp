/*
 * Reads the 12-byte fixed part and takes the rest of the block as the blob, so a header size of 40
 * gives 28 data bytes.
 */
#include "qdx2sql/qdxlib/calibration_block.hpp"

#include "qdx2sql/le_bytes.hpp"
#include "qdx2sql/qdx_blocked_reader.hpp"
#include "qdx2sql/qdxlib/qdx_util.hpp"

#include <array>

namespace QARN::io::QDX {

void CalibrationBlock::Read(qarn::io::QDXBlockedReader& reader) {
  const std::uint64_t start = reader.tell();
  std::array<std::uint8_t, kFixedBytes> fixed{};
  reader.read(fixed.data(), fixed.size());
  header = ResourceHeader::decode(fixed.data());
  CQDXUtil::BlockVerify(header, kResourceType, start + kFixedBytes, kFormatVersion);
  CQDXUtil::CheckBlockSize(header, start, kFixedBytes, reader);
  reserved = loadLE<std::uint16_t>(fixed.data() + 8);
  // Cleared first, so that a 12-byte block leaves no bytes of an earlier Read.
  data.clear();
  if (header.size != kFixedBytes) reader.readValues(data, header.size - kFixedBytes);
  reader.SeekFromBeg(start + header.size);
}

}  // namespace QARN::io::QDX
