#include <cluster-deisotoping/memory/memory_pool.hpp>

#include <cluster-deisotoping/memory/pool_statistics.hpp>
#include <cluster-deisotoping/misc/helper.hpp>

#include "cluster-deisotoping/misc/sanitizer_build.hpp"

#include <qarn/sys/page_mapping.hpp>

#include <algorithm>
#include <mutex>
#include <vector>
#include <bit>
#include <cstdlib>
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
  /// The lane that made the block; its lock guards `m_used` and `m_liveCount`.
  std::size_t m_lane;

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

namespace {

/// Numbers of the live threads that have used a pool: a thread takes the lowest free one at its
/// first use and gives it back when it ends, so that up to `kLanes` threads at a time each work
/// in a lane of their own however many threads came and went before.
class ThreadNumbers {
public:
  static std::size_t take() {
    std::lock_guard<std::mutex> lock(mutex());
    auto& taken = numbers();
    auto const free = std::find(taken.begin(), taken.end(), false);
    auto const number = static_cast<std::size_t>(free - taken.begin());
    if (free == taken.end()) {
      taken.push_back(true);
    } else {
      *free = true;
    }
    return number;
  }
  static void giveBack(std::size_t number) {
    std::lock_guard<std::mutex> lock(mutex());
    numbers()[number] = false;
  }

private:
  // Never destroyed: threads of the task pool may end after the static objects of the process.
  static std::mutex& mutex() {
    static auto* const m = new std::mutex;
    return *m;
  }
  static std::vector<bool>& numbers() {
    static auto* const taken = new std::vector<bool>;
    return *taken;
  }
};

struct ThreadNumber {
  std::size_t value = ThreadNumbers::take();
  ThreadNumber() = default;
  ThreadNumber(ThreadNumber const&) = delete;
  ThreadNumber& operator=(ThreadNumber const&) = delete;
  ~ThreadNumber() { ThreadNumbers::giveBack(value); }
};

std::size_t threadNumber() {
  thread_local ThreadNumber const number;
  return number.value;
}

}  // namespace

MemoryPool::MemoryPool() : MemoryPool(kTrackAddressesByDefault) {}

MemoryPool::MemoryPool(bool trackAddresses) : MemoryPool(trackAddresses, kMaxExtraBlockSize) {}

MemoryPool::MemoryPool(bool trackAddresses, std::uint64_t maxExtraBlockSize)
    : MemoryPool(trackAddresses, maxExtraBlockSize, 0) {}

MemoryPool::MemoryPool(bool trackAddresses, std::uint64_t maxExtraBlockSize, std::uint64_t heapBlockBytes)
    : m_lanes(std::make_unique<Lane[]>(kLanes)),
      m_trackAddresses(trackAddresses),
      m_maxExtraBlockSize(std::max(maxExtraBlockSize, kInitialExtraBlockSize)),
      m_heapBlockBytes(heapBlockBytes) {}

MemoryPool::~MemoryPool() {
  for (MemBlock* block : m_blocks) {
    PoolStatistics::remove(sizeof(MemBlock) + block->m_capacity);
    releaseBlockMemory(block, sizeof(MemBlock) + block->m_capacity);
  }
}

void* MemoryPool::allocateBlockMemory(std::size_t bytes) const {
  if (m_heapBlockBytes == 0) return qarn::sys::mapPages(bytes);
  void* raw = std::malloc(bytes);
  if (raw == nullptr) throw std::bad_alloc();
  return raw;
}

void MemoryPool::releaseBlockMemory(void* raw, std::size_t bytes) const {
  if (m_heapBlockBytes == 0) {
    qarn::sys::unmapPages(raw, bytes);
  } else {
    std::free(raw);
  }
}

MemoryPool::Lane& MemoryPool::ownLane() const { return m_lanes[threadNumber() % kLanes]; }

MemoryPool::MemBlock* MemoryPool::payloadHolding(BlockSet const& blocks, void const* address) {
  auto const above = blocks.upper_bound(address);
  if (above == blocks.begin()) return nullptr;
  MemBlock* block = *std::prev(above);
  AddressLess const less;
  if (less(address, block->m_data) || !less(address, block->m_data + block->m_capacity)) return nullptr;
  return block;
}

MemoryPool::MemBlock* MemoryPool::createBlock(Lane& lane, std::uint64_t size) {
  bool const heap = m_heapBlockBytes > 0;
  std::uint64_t const capacity = heap ? std::max<std::uint64_t>(size, m_heapBlockBytes) : size + lane.nextBlockSize;
  if (capacity < size || capacity > std::numeric_limits<std::size_t>::max() - sizeof(MemBlock)) throw std::bad_alloc();
  // A mapping of its own: the block's pages leave the resident set the moment it is released,
  // without a trim of the C library's heap. Or the heap's, reusing what was freed there.
  void* raw = allocateBlockMemory(sizeof(MemBlock) + capacity);
  auto* block = ::new (raw) MemBlock{static_cast<std::byte*>(raw) + sizeof(MemBlock), 0, capacity, 0,
                                          static_cast<std::size_t>(&lane - m_lanes.get())};
  try {
    lane.blocks.insert(block);
    try {
      std::unique_lock<std::shared_mutex> lock(m_blocksMutex);
      m_blocks.insert(block);
    } catch (...) {
      lane.blocks.erase(block);
      throw;
    }
  } catch (...) {
    releaseBlockMemory(raw, sizeof(MemBlock) + capacity);
    throw;
  }
  PoolStatistics::add(sizeof(MemBlock) + capacity);
  lane.recentBlocks[2] = lane.recentBlocks[1];
  lane.recentBlocks[1] = lane.recentBlocks[0];
  lane.recentBlocks[0] = block;
  if (!heap) lane.nextBlockSize = std::min(2 * lane.nextBlockSize, m_maxExtraBlockSize);
  return block;
}

MemoryPool::MemBlock* MemoryPool::chooseBlock(Lane& lane, std::uint64_t size, std::size_t alignment) {
  // The oldest of the three recent blocks first, so that the newest keeps its room longest.
  for (std::size_t slot = 3; slot-- > 0;) {
    MemBlock* block = lane.recentBlocks[slot];
    if (block != nullptr && block->fits(size, alignment)) return block;
  }
  // Room for the request wherever the payload starts.
  if (size > std::numeric_limits<std::uint64_t>::max() - (alignment - 1)) throw std::bad_alloc();
  return createBlock(lane, size + (alignment - 1));
}

void MemoryPool::track(void* p) {
  if (!m_trackAddresses) return;
  std::lock_guard<std::mutex> lock(m_mutex);
  ++m_handedOut[p];
}

void* MemoryPool::alloc(std::size_t size) {
  if (size == 0) return nullptr;
  Lane& lane = ownLane();
  std::lock_guard<std::mutex> lock(lane.mutex);
  MemBlock* block = chooseBlock(lane, size, 1);
  void* p = block->m_data + block->m_used;
  track(p);
  ++block->m_liveCount;
  block->m_used += size;
  return p;
}

void* MemoryPool::allocAligned(std::size_t size, std::size_t alignment) {
  if (!std::has_single_bit(alignment)) throwLogic("in MemoryAllocator::allocAligned: alignment not a power of two");
  if (size == 0) return nullptr;
  Lane& lane = ownLane();
  std::lock_guard<std::mutex> lock(lane.mutex);
  MemBlock* block = chooseBlock(lane, size, alignment);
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
  Lane& lane = ownLane();
  std::lock_guard<std::mutex> lock(lane.mutex);
  MemBlock* block = chooseBlock(lane, size, 1);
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
  {
    // Most records are freed by the thread that allocated them: its own lane's lock suffices.
    Lane& lane = ownLane();
    std::lock_guard<std::mutex> lock(lane.mutex);
    if (MemBlock* block = payloadHolding(lane.blocks, p)) {
      freeInBlock(lane, block, p);
      return;
    }
  }
  for (;;) {
    // The block's lane from the shared list; then, under that lane's lock, the block again from
    // the lane's own list, since it may have gone back to the system (and its address been
    // reused by another lane) in between.
    Lane* lane = nullptr;
    {
      std::shared_lock<std::shared_mutex> lock(m_blocksMutex);
      auto const* address = static_cast<std::byte const*>(p);
      auto const above = m_blocks.upper_bound(address);
      if (above == m_blocks.begin()) throwLogic("in MemoryPool::free: pointer not from pool (too small)");
      MemBlock* block = *std::prev(above);
      AddressLess const less;
      if (less(address, block->m_data) || !less(address, block->m_data + block->m_capacity)) {
        throwLogic("MemBlock::free: not from this block");
      }
      lane = &m_lanes[block->m_lane];
    }
    std::lock_guard<std::mutex> lock(lane->mutex);
    if (MemBlock* block = payloadHolding(lane->blocks, p)) {
      freeInBlock(*lane, block, p);
      return;
    }
  }
}
void MemoryPool::freeInBlock(Lane& lane, MemBlock* block, void* p) {
  if (block->m_liveCount == 0) throwLogic("in MemoryPool::free: block has no live allocation");
  if (m_trackAddresses) {
    std::lock_guard<std::mutex> lock(m_mutex);
    auto const handed = m_handedOut.find(p);
    if (handed == m_handedOut.end()) throwLogic("in MemoryPool::free: address not handed out or already freed");
    if (--handed->second == 0) m_handedOut.erase(handed);
  }
  if (--block->m_liveCount > 0) return;
  releaseBlock(lane, block);
}

void MemoryPool::releaseBlock(Lane& lane, MemBlock* block) {
  // Leave the recent slots in their order, the empty ones last.
  auto const end = std::remove(lane.recentBlocks.begin(), lane.recentBlocks.end(), block);
  std::fill(end, lane.recentBlocks.end(), nullptr);
  lane.blocks.erase(block);
  {
    std::unique_lock<std::shared_mutex> lock(m_blocksMutex);
    m_blocks.erase(block);
  }
  PoolStatistics::remove(sizeof(MemBlock) + block->m_capacity);
  releaseBlockMemory(block, sizeof(MemBlock) + block->m_capacity);
}

void MemoryPool::addBlock(std::size_t size) {
  Lane& lane = ownLane();
  std::lock_guard<std::mutex> lock(lane.mutex);
  createBlock(lane, size);
}

std::vector<MemoryPool::BlockInfo> MemoryPool::blocks() const {
  std::vector<BlockInfo> infos;
  for (std::size_t i = 0; i < kLanes; ++i) {
    Lane& lane = m_lanes[i];
    std::lock_guard<std::mutex> lock(lane.mutex);
    for (MemBlock const* block : lane.blocks)
      infos.push_back({block->m_data, block->m_used, block->m_capacity, block->m_liveCount});
  }
  std::sort(infos.begin(), infos.end(), [](BlockInfo const& a, BlockInfo const& b) { return AddressLess{}(a.data, b.data); });
  return infos;
}

std::byte const* MemoryPool::recentBlock(std::size_t slot) const {
  Lane& lane = ownLane();
  std::lock_guard<std::mutex> lock(lane.mutex);
  MemBlock const* block = slot < lane.recentBlocks.size() ? lane.recentBlocks[slot] : nullptr;
  return block == nullptr ? nullptr : block->m_data;
}

std::uint64_t MemoryPool::nextBlockSize() const {
  Lane& lane = ownLane();
  std::lock_guard<std::mutex> lock(lane.mutex);
  return lane.nextBlockSize;
}

}  // namespace qarn::algorithm::cluster_deisotoping
