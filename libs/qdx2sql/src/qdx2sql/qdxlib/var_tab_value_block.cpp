/*
 * Loads a table of fixed-size value entries and interprets their slots on request. Since the
 * entries have no size field, Read fetches them all at once and cuts the buffer up in memory.
 */
#include "qdx2sql/qdxlib/var_tab_value_block.hpp"

#include "qdx2sql/le_bytes.hpp"
#include "qdx2sql/qdx_blocked_reader.hpp"
#include "qdx2sql/qdxlib/qdx_util.hpp"

#include <algorithm>

namespace QARN::io::QDX {

// The entry has no type tag, so the caller must know the variable's type before choosing between
// this and AsDouble.
std::int32_t VarTabValueEntryBlock::AsInt() const { return loadLE<std::int32_t>(value.data()); }

double VarTabValueEntryBlock::AsDouble() const { return loadLE<double>(value.data()); }

template <class Header>
void VarTabValueBlock<Header>::Read(qarn::io::QDXBlockedReader& reader) {
  const std::uint64_t start = reader.tell();
  std::array<std::uint8_t, Header::kBytes> fixed{};
  reader.read(fixed.data(), fixed.size());
  header.decode(fixed.data());
  CQDXUtil::BlockVerify(header.header, kResourceType, start, kFormatVersion);
  CQDXUtil::CheckBlockSize(header.header, start, Header::kBytes, reader);
  entries.clear();
  if (header.entryCount == 0) return;
  const std::uint64_t first = start + header.entryOffset;
  CQDXUtil::CheckInside(first, header.entryCount, VarTabValueEntryBlock::kBytes, start + header.header.size,
                        "value table entries");
  reader.SeekFromBeg(first);
  std::vector<std::uint8_t> bytes;
  reader.readValues(bytes, std::uint64_t{header.entryCount} * VarTabValueEntryBlock::kBytes);
  entries.resize(header.entryCount);
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const std::uint8_t* p = bytes.data() + i * VarTabValueEntryBlock::kBytes;
    entries[i].fileIndex = loadLE<std::uint16_t>(p);
    // Entry 2 starts at byte 20 of the buffer: its file index is in bytes 20 and 21, its slot in
    // 22 to 29. The slot stays raw until it is read as a number.
    std::copy(p + 2, p + 10, entries[i].value.begin());
  }
}

template class VarTabValueBlock<VarTabHeader>;
template class VarTabValueBlock<VarTabHeaderExtended>;

}  // namespace QARN::io::QDX
