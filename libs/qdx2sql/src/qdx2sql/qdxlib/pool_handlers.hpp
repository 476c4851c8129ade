#pragma once

#include "qdx2sql/qdx_blocked_reader.hpp"
#include "qdx2sql/qdxlib/pool_index.hpp"

#include <memory>
#include <vector>

// Chains of pool handlers: each handler takes the sub-blocks of its block type out of a pool
// index and reads them, then hands the index on to the next handler. Block types T name their
// resource type (T::kResourceType), are created with their header preset and read themselves at
// the reader's stream position (T::Read). The order of types in a chain is the reading order;
// the order of the sub-blocks in the file does not matter, as every handler seeks first.
namespace QARN::io::QDX {

/// Ends a chain.
class CPoolHandlerDummy {
 public:
  void Read(CPoolIndex&, qarn::io::QDXBlockedReader&) {}
};

/// Reads the first sub-block of T's type, if any (the one held before is kept when there is
/// none), then the rest of the chain.
template <class T, class Next>
class CPoolHandler {
 public:
  void Read(CPoolIndex& index, qarn::io::QDXBlockedReader& reader) {
    std::uint64_t position = 0;
    if (index.FindAndRemove(position, T::kResourceType)) {
      auto block = std::make_shared<T>();
      reader.SeekFromBeg(position);
      block->Read(reader);
      block_ = std::move(block);
    }
    next_.Read(index, reader);
  }

  /// The block read, or null.
  const std::shared_ptr<T>& block() const { return block_; }
  const Next& next() const { return next_; }

 private:
  std::shared_ptr<T> block_;
  Next next_;
};

/// Reads every sub-block of T's type in file order, then the rest of the chain.
template <class T, class Next>
class CVectorPoolHandler {
 public:
  void Read(CPoolIndex& index, qarn::io::QDXBlockedReader& reader) {
    std::vector<std::uint64_t> positions;
    index.FindAndRemove(positions, T::kResourceType);
    blocks_.clear();
    blocks_.reserve(positions.size());
    for (const std::uint64_t position : positions) {
      auto block = std::make_shared<T>();
      reader.SeekFromBeg(position);
      block->Read(reader);
      blocks_.push_back(std::move(block));
    }
    next_.Read(index, reader);
  }

  /// The blocks read, in file order.
  const std::vector<std::shared_ptr<T>>& blocks() const { return blocks_; }
  const Next& next() const { return next_; }

 private:
  std::vector<std::shared_ptr<T>> blocks_;
  Next next_;
};

}  // namespace QARN::io::QDX
