#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

namespace qarn::algorithm::timsclustering {

/// The free slots of the open-cluster table that the tasks inserting one frame draw from: the
/// k-th drawn is block[size - 1 - k] (the top of the free list first); a task grabs several
/// draws at a time (SlotRange).
struct SlotDraw {
  std::uint32_t const* block;
  std::size_t size;
  std::atomic<std::size_t> drawn{0};
  std::uint32_t at(std::size_t k) const { return block[size - 1 - k]; }
};

/// The draws [next, end) that a task grabbed and has not used yet, and the size of its next
/// grab: 1, then twice the last up to a bound, so that tasks that open few clusters take the
/// slots at the top one by one.
struct SlotRange {
  std::size_t next = 0;
  std::size_t end = 0;
  std::size_t grab = 1;
};

/// A cluster opened by a task of a parallel frame insertion: the serial position of its first
/// peak, its slot and the id it drew.
struct CreatedCluster {
  std::uint32_t serial;
  std::uint32_t slot;
  std::int64_t id;
};

}  // namespace qarn::algorithm::timsclustering
