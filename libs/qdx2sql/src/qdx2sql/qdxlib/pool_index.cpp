/*
 * Indexes a pool in a single pass over the headers of its sub-blocks, then hands out their
 * positions by type. Init has to run first. A lookup also erases what it returns, so size() tells
 * how many sub-blocks have not been asked for yet.
 */
#include "qdx2sql/qdxlib/pool_index.hpp"

#include "qdx2sql/qdx_blocked_reader.hpp"
#include "qdx2sql/resource_header.hpp"

#include <qdx2sql/qdx2sql_errors.hpp>

#include <qarn/diag/throw.hpp>

namespace QARN::io::QDX {

void CPoolIndex::Init(std::uint64_t begin, std::uint64_t end, qarn::io::QDXBlockedReader& reader) {
  std::uint64_t p = begin;
  while (p < end) {
    reader.SeekFromBeg(p);
    const ResourceHeader header = ResourceHeader::read(reader);
    reader.SeekFromBeg(p);
    const auto size = static_cast<std::int32_t>(header.size);
    // A size of 0 would keep p on the same sub-block for ever. A size of 0xFFFFFFF0 reads as -16
    // here and is refused as well.
    if (size < static_cast<std::int32_t>(ResourceHeader::kBytes)) {
      QARN_THROW(qarn::io::Qdx2SqlFileFormatError("QDX: pool sub-block of type " + std::to_string(header.type) +
                                                  " at position " + std::to_string(p) + " has size " +
                                                  std::to_string(size) + ", less than its 8-byte header"));
    }
    // The multimap puts a new entry behind those of equal type, which keeps file order.
    entries_.emplace(header.type, p);
    p += static_cast<std::uint64_t>(size);
  }
}

bool CPoolIndex::FindAndRemove(std::uint64_t& position, std::uint16_t type) {
  const auto it = entries_.find(type);
  if (it == entries_.end()) return false;
  position = it->second;
  entries_.erase(it);
  return true;
}

void CPoolIndex::FindAndRemove(std::vector<std::uint64_t>& positions, std::uint16_t type) {
  positions.clear();
  const auto [first, last] = entries_.equal_range(type);
  for (auto it = first; it != last; ++it) positions.push_back(it->second);
  entries_.erase(first, last);
}

}  // namespace QARN::io::QDX
