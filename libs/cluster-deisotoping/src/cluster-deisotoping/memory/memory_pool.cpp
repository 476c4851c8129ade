#include <cluster-deisotoping/memory/memory_pool.hpp>

#include <cluster-deisotoping/memory/pool_statistics.hpp>
#include <cluster-deisotoping/misc/helper.hpp>

#include "cluster-deisotoping/misc/sanitizer_build.hpp"

#include <algorithm>
#include <bit>
#include <iterator>
#include <limits>
#include <new>

namespace qarn::algorithm::cluster_deisotoping {

/// The record at the start of every block's system allocation, followed directly by the payload.
struct MemoryPool::MemBlock {
  std::byte* m_data;
  std::uint64_t m_used;
  std::uint64_t m_capacity;
  std::uint64_t m_liveCount;

  std::uint64_t freeBytes() const { return m_capacity - m_used; }
  /// The bytes that bring the next free byte to a multiple of `alignment`.
  std::uint64_t paddingFor(std::size_t alignment) const {
    auto const address = reinterpret_cast<std::uintptr_t>(m_data + m_used);
    return (alignment - address % alignment) % alignment;
  }
  /// Whether `size` bytes at `alignment` still fit.
  bool fits(std::uint64_t size, std::size_t alignment) const {
    std::uint64_t const room = freeBytes();
    return room >= size && room - size >= paddingFor(alignment);
  }
};

bool const MemoryPool::kTrackAddressesByDefault = kSanitizerBuild;

MemoryPool::MemoryPool() : MemoryPool(kTrackAddressesByDefault) {}

MemoryPool::MemoryPool(bool trackAddresses) : m_trackAddresses(trackAddresses) {}

MemoryPool::~MemoryPool() {
  for (MemBlock* block : m_blocks) {
    PoolStatistics::remove(sizeof(MemBlock) + block->m_capacity);
    ::operator delete(static_cast<void*>(block));
  }
}

MemoryPool::MemBlock* MemoryPool::createBlock(std::uint64_t size) {
  std::uint64_t const capacity = size + m_nextBlockSize;
  if (capacity < size || capacity > std::numeric_limits<std::size_t>::max() - sizeof(MemBlock)) throw std::bad_alloc();
  void* raw = ::operator new(sizeof(MemBlock) + capacity);
  auto* block = ::new (raw) MemBlock{static_cast<std::byte*>(raw) + sizeof(MemBlock), 0, capacity, 0};
  try {
    m_blocks.insert(block);
  } catch (...) {
    ::operator delete(raw);
    throw;
  }
  PoolStatistics::add(sizeof(MemBlock) + capacity);
  m_recentBlocks[2] = m_recentBlocks[1];
  m_recentBlocks[1] = m_recentBlocks[0];
  m_recentBlocks[0] = block;
  m_nextBlockSize = std::min(2 * m_nextBlockSize, m_maxBlockSize);
  return block;
}

MemoryPool::MemBlock* MemoryPool::chooseBlock(std::uint64_t size, std::size_t alignment) {
  // The oldest of the three recent blocks first, so that the newest keeps its room longest.
  for (std::size_t slot = 3; slot-- > 0;) {
    MemBlock* block = m_recentBlocks[slot];
    if (block != nullptr && block->fits(size, alignment)) return block;
  }
  // Room for the request wherever the payload starts.
  if (size > std::numeric_limits<std::uint64_t>::max() - (alignment - 1)) throw std::bad_alloc();
  return createBlock(size + (alignment - 1));
}

void MemoryPool::track(void* p) {
  if (m_trackAddresses) ++m_handedOut[p];
}

void* MemoryPool::alloc(std::size_t size) {
  if (size == 0) return nullptr;
  std::lock_guard<std::mutex> lock(m_mutex);
  MemBlock* block = chooseBlock(size, 1);
  void* p = block->m_data + block->m_used;
  track(p);
  ++block->m_liveCount;
  block->m_used += size;
  return p;
}

void* MemoryPool::allocAligned(std::size_t size, std::size_t alignment) {
  if (!std::has_single_bit(alignment)) throwLogic("in MemoryAllocator::allocAligned: alignment not a power of two");
  if (size == 0) return nullptr;
  std::lock_guard<std::mutex> lock(m_mutex);
  MemBlock* block = chooseBlock(size, alignment);
  std::uint64_t const padding = block->paddingFor(alignment);
  void* p = block->m_data + block->m_used + padding;
  track(p);
  ++block->m_liveCount;
  block->m_used += padding + size;
  return p;
}

void* MemoryPool::write(MemoryWriter const& writer) {
  std::size_t const size = writer.max();
  if (size == 0) return nullptr;
  std::lock_guard<std::mutex> lock(m_mutex);
  MemBlock* block = chooseBlock(size, 1);
  void* p = block->m_data + block->m_used;
  // Counted before the writer runs: a writer that throws leaves this count behind (see the
  // header), but never a tracked address or used-up bytes.
  ++block->m_liveCount;
  std::size_t const written = writer.write(p);
  if (written > size) throwLogic("in MemoryPool::write: writer wrote more than its maximum");
  track(p);
  block->m_used += written;
  return p;
}

void MemoryPool::free(void* p) {
  if (p == nullptr) return;
  std::lock_guard<std::mutex> lock(m_mutex);
  auto const* address = static_cast<std::byte const*>(p);
  auto const above = m_blocks.upper_bound(address);
  if (above == m_blocks.begin()) throwLogic("in MemoryPool::free: pointer not from pool (too small)");
  MemBlock* block = *std::prev(above);
  AddressLess const less;
  if (less(address, block->m_data) || !less(address, block->m_data + block->m_capacity)) {
    throwLogic("MemBlock::free: not from this block");
  }
  if (block->m_liveCount == 0) throwLogic("in MemoryPool::free: block has no live allocation");
  if (m_trackAddresses) {
    auto const handed = m_handedOut.find(p);
    if (handed == m_handedOut.end()) throwLogic("in MemoryPool::free: address not handed out or already freed");
    if (--handed->second == 0) m_handedOut.erase(handed);
  }
  if (--block->m_liveCount > 0) return;
  releaseBlock(block);
}

void MemoryPool::releaseBlock(MemBlock* block) {
  // Leave the recent slots in their order, the empty ones last.
  auto const end = std::remove(m_recentBlocks.begin(), m_recentBlocks.end(), block);
  std::fill(end, m_recentBlocks.end(), nullptr);
  m_blocks.erase(block);
  PoolStatistics::remove(sizeof(MemBlock) + block->m_capacity);
  ::operator delete(static_cast<void*>(block));
}

void MemoryPool::addBlock(std::size_t size) {
  std::lock_guard<std::mutex> lock(m_mutex);
  createBlock(size);
}

std::vector<MemoryPool::BlockInfo> MemoryPool::blocks() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  std::vector<BlockInfo> infos;
  infos.reserve(m_blocks.size());
  for (MemBlock const* block : m_blocks)
    infos.push_back({block->m_data, block->m_used, block->m_capacity, block->m_liveCount});
  return infos;
}

std::byte const* MemoryPool::recentBlock(std::size_t slot) const {
  std::lock_guard<std::mutex> lock(m_mutex);
  MemBlock const* block = slot < m_recentBlocks.size() ? m_recentBlocks[slot] : nullptr;
  return block == nullptr ? nullptr : block->m_data;
}

std::uint64_t MemoryPool::nextBlockSize() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_nextBlockSize;
}

}  // namespace qarn::algorithm::cluster_deisotoping
