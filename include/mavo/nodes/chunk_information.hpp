#pragma once

#include <cstddef>

namespace qarn::mavo {

/// The tag a chunk producer puts on every chunk item: which input's stream it belongs to, its
/// place in that stream and whether it is the stream's last chunk.
struct ChunkInformation {
  std::size_t chunkOriginId = 0;
  std::size_t chunkIndex = 0;
  bool isLast = false;
};

}  // namespace qarn::mavo
