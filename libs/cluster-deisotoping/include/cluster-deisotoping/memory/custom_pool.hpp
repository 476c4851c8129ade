#pragma once

#include <cluster-deisotoping/memory/memory_allocator.hpp>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace qarn::algorithm::cluster_deisotoping {

/// The recycling allocator of one rasterisation thread: the many working images of a cluster
/// come from idle chunks of earlier ones instead of the general-purpose allocator. Chunks stay
/// in the pool after `free` and are handed out again to any request they are large enough for.
///
/// No lock: one instance serves one thread.
class CustomPool : public MemoryAllocator {
public:
  /// A chunk count above which `alloc` writes a notice to standard output.
  static constexpr std::size_t kChunkNotice = 100;

  /// One buffer of the pool.
  struct Chunk {
    /// Owned by the pool; released when the chunk is dropped or the pool ends.
    std::unique_ptr<std::byte[]> buffer;
    /// The size in bytes the chunk was created with.
    std::uint64_t size = 0;
    /// True while no one holds the chunk.
    bool available = false;
  };

  CustomPool() = default;
  CustomPool(CustomPool const&) = delete;
  CustomPool& operator=(CustomPool const&) = delete;
  /// Releases every chunk, held or idle.
  ~CustomPool() override;

  /// The smallest idle chunk of at least `size` bytes (the front one among equal sizes). When
  /// there is none, a new chunk of exactly `size` bytes, which drops the nearest smaller idle
  /// chunk, if any; with more than kChunkNotice chunks the line "CustomPool::alloc: <count>
  /// chunks!" goes to standard output. Never null (also not for 0 bytes); chunks are aligned
  /// for every fundamental type. The standard allocation failure when memory is exhausted.
  void* alloc(std::size_t size) override;
  /// Makes the chunk of `p` idle again; null does nothing. Logic errors: "CustomPool::free: data
  /// freed multiple times?" for an idle chunk, "CustomPool::free: data not from pool" for a
  /// pointer that is no chunk's buffer.
  void free(void* p) override;

  /// The chunks in ascending size, for inspection.
  std::vector<Chunk> const& chunks() const { return m_chunks; }

private:
  std::vector<Chunk> m_chunks;
};

}  // namespace qarn::algorithm::cluster_deisotoping
