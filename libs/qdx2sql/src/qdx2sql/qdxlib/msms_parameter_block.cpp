/*
 * Reads the fixed part and, if there is one, the mass list it points to, then moves to the block's
 * end.
 */
#include "qdx2sql/qdxlib/msms_parameter_block.hpp"

#include "qdx2sql/le_bytes.hpp"
#include "qdx2sql/qdx_blocked_reader.hpp"
#include "qdx2sql/qdxlib/qdx_util.hpp"

#include <array>

namespace QARN::io::QDX {

void MSMSParameterBlock::Read(qarn::io::QDXBlockedReader& reader) {
  const std::uint64_t start = reader.tell();
  std::array<std::uint8_t, kFixedBytes> fixed{};
  reader.read(fixed.data(), fixed.size());
  header = ResourceHeader::decode(fixed.data());
  CQDXUtil::CheckBlockSize(header, start, kFixedBytes, reader);
  massOffset = loadLE<std::uint32_t>(fixed.data() + 8);
  massCount = fixed[12];
  masses.clear();
  // A zero count or a zero offset means no masses, and the list stays empty. Otherwise 3 masses,
  // for example, need 12 bytes inside the block.
  if (massCount != 0 && massOffset != 0) {
    CQDXUtil::CheckInside(start + massOffset, massCount, sizeof(float), start + header.size, "MS/MS masses");
    reader.SeekFromBeg(start + massOffset);
    reader.readValues(masses, massCount);
  }
  reader.SeekFromBeg(start + header.size);
}

}  // namespace QARN::io::QDX
