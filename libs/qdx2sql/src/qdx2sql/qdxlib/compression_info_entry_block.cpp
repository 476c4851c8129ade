/*
 * Reads one variable-length entry, a 24-byte fixed part with the name directly behind it, and
 * converts the stored id to a uuid on request.
 */
#include "qdx2sql/qdxlib/compression_info_entry_block.hpp"

#include "qdx2sql/le_bytes.hpp"
#include "qdx2sql/qdx_blocked_reader.hpp"
#include "qdx2sql/qdxlib/qdx_util.hpp"

#include <boost/uuid/uuid_io.hpp>

namespace QARN::io::QDX {

void CompressionInfoEntryBlock::Read(qarn::io::QDXBlockedReader& reader, std::uint64_t blockEnd) {
  const std::uint64_t start = reader.tell();
  std::array<std::uint8_t, kFixedBytes> fixed{};
  reader.read(fixed.data(), fixed.size());
  entrySize = loadLE<std::uint16_t>(fixed.data());
  nameLength = loadLE<std::uint16_t>(fixed.data() + 2);
  std::copy(fixed.begin() + 8, fixed.end(), storedId.begin());
  CQDXUtil::CheckEntrySize(start, entrySize, kFixedBytes, blockEnd, "compression info entry");
  name.clear();
  CQDXUtil::ReadSequence(name, start, kFixedBytes, nameLength, reader, blockEnd);
  // The step follows entrySize and not the name's length, so bytes behind the name are skipped.
  reader.SeekFromBeg(start + entrySize);
}

boost::uuids::uuid CompressionInfoEntryBlock::CompressorId() const {
  boost::uuids::uuid id{};
  // Reverses the first field of 4 bytes and the next two of 2 bytes: stored 01 02 03 04 becomes 04
  // 03 02 01, while bytes 8 to 15 stay in place.
  const std::array<std::size_t, 16> order = {3, 2, 1, 0, 5, 4, 7, 6, 8, 9, 10, 11, 12, 13, 14, 15};
  for (std::size_t i = 0; i < order.size(); ++i) id.data[i] = storedId[order[i]];
  return id;
}

std::string CompressionInfoEntryBlock::CompressorIdText() const { return boost::uuids::to_string(CompressorId()); }

}  // namespace QARN::io::QDX
