#pragma once

#include "qdx2sql/qdx_blocked_reader.hpp"
#include "qdx2sql/resource_header.hpp"

#include <cstdint>
#include <functional>

// The walks over the three files of an older-format acquisition. Each walks the top-level blocks
// from the reader's walk position to the end of the file or an end block, and ends on any input
// (the reader rejects block sizes that would not advance or that run past the file). Every error
// raised inside a walk, the visitor's included, carries the reader's file.
namespace qarn::io {

/// One entry of the index file: the resource type of the indexed block, the number of the
/// spectrum condition it belongs to, its absolute position in the main file, and the position of
/// the entry's container in the index file.
struct QdxIndexEntry {
  static constexpr std::uint32_t kBytes = 24;

  std::uint16_t entryType = 0;
  std::uint32_t entryIndexNo = 0;
  std::uint64_t offset = 0;
  std::uint64_t position = 0;
};

/// Walks the main file: `visit` sees each block's header with the stream at the block's start
/// (or, for a container, at its wrapped data) and returns false to end the walk; the walk
/// position is then behind that block, where a later walk goes on.
void walkMainFile(QDXBlockedReader& reader,
                  const std::function<bool(const QARN::io::QDX::ResourceHeader&, QDXBlockedReader&)>& visit);

/// Walks the index file: blocks before the start of the entries are skipped (unexpected types
/// with a WARN line), then every container's entry of a spectrum, spectrum condition or segment
/// condition is handed to `visit`; the entry types the format lists as ignorable are skipped
/// silently, other types with a WARN line.
void walkIndexFile(QDXBlockedReader& reader, const std::function<void(const QdxIndexEntry&)>& visit);

/// Walks the extra file: blocks before the start of the quick-info entries are skipped
/// (unexpected types with a WARN line), then `visit` is called for every entry with the stream at
/// its wrapped data and the position where the entry's container ends.
void walkExtraFile(QDXBlockedReader& reader,
                   const std::function<void(QDXBlockedReader&, std::uint64_t entryEnd)>& visit);

}  // namespace qarn::io
