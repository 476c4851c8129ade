#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <vector>

namespace qarn::io {
class QDXBlockedReader;
}

namespace QARN::io::QDX {

/// Where the sub-blocks of one pool (a region inside a block holding complete blocks of mixed
/// types) start, by resource type; entries of one type keep their file order.
class CPoolIndex {
 public:
  /// Records every sub-block of the region [begin, end) by its header. A sub-block size below
  /// the 8-byte header (as a signed 32-bit value) throws Qdx2SqlFileFormatError, so indexing
  /// always ends. Types and versions are not checked here: each block's reader verifies its own.
  void Init(std::uint64_t begin, std::uint64_t end, qarn::io::QDXBlockedReader& reader);

  /// The position of the first sub-block of `type`, removed from the index; false (position
  /// unchanged) when there is none.
  bool FindAndRemove(std::uint64_t& position, std::uint16_t type);
  /// The positions of all sub-blocks of `type` in file order, removed from the index.
  void FindAndRemove(std::vector<std::uint64_t>& positions, std::uint16_t type);

  std::size_t size() const { return entries_.size(); }

 private:
  std::multimap<std::uint16_t, std::uint64_t> entries_;
};

}  // namespace QARN::io::QDX
