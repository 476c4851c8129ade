#include <cluster-deisotoping/memory/custom_pool.hpp>

#include <cluster-deisotoping/memory/pool_statistics.hpp>
#include <cluster-deisotoping/misc/helper.hpp>

#include <algorithm>
#include <iostream>
#include <iterator>

namespace qarn::algorithm::cluster_deisotoping {

CustomPool::~CustomPool() {
  for (Chunk const& chunk : m_chunks) PoolStatistics::remove(chunk.size);
}

void* CustomPool::alloc(std::size_t size) {
  auto const bySize = [](Chunk const& chunk, std::uint64_t n) { return chunk.size < n; };
  auto const first = std::lower_bound(m_chunks.begin(), m_chunks.end(), std::uint64_t{size}, bySize);
  auto const idle = std::find_if(first, m_chunks.end(), [](Chunk const& chunk) { return chunk.available; });
  if (idle != m_chunks.end()) {
    idle->available = false;
    return idle->buffer.get();
  }

  // Before older chunks of the same size, which keeps the vector ordered.
  // Not zeroed: a buffer's content is whatever its user leaves there.
  auto const inserted = m_chunks.insert(first, Chunk{std::make_unique_for_overwrite<std::byte[]>(size), size, false});
  std::byte* const buffer = inserted->buffer.get();
  PoolStatistics::add(size);

  // Each new chunk drops at most one idle, smaller chunk: the nearest one.
  auto const smaller = std::find_if(std::make_reverse_iterator(inserted), m_chunks.rend(),
                                    [](Chunk const& chunk) { return chunk.available; });
  if (smaller != m_chunks.rend()) {
    PoolStatistics::remove(smaller->size);
    m_chunks.erase(std::next(smaller).base());
  }

  if (m_chunks.size() > kChunkNotice) std::cout << "CustomPool::alloc: " << m_chunks.size() << " chunks!" << std::endl;
  return buffer;
}

void CustomPool::free(void* p) {
  if (p == nullptr) return;
  auto const chunk = std::find_if(m_chunks.begin(), m_chunks.end(), [p](Chunk const& c) { return c.buffer.get() == p; });
  if (chunk == m_chunks.end()) throwLogic("CustomPool::free: data not from pool");
  if (chunk->available) throwLogic("CustomPool::free: data freed multiple times?");
  chunk->available = true;
}

}  // namespace qarn::algorithm::cluster_deisotoping
