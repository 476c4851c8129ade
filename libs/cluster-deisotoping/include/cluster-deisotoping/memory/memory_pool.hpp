#pragma once

#include <cluster-deisotoping/memory/memory_allocator.hpp>

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <set>
#include <shared_mutex>
#include <unordered_map>
#include <vector>

namespace qarn::algorithm::cluster_deisotoping {

/// Block-based memory for the many small buffers of one deisotoping run (cluster-store records,
/// image buffers): one system allocation serves thousands of requests, and a whole store goes
/// away with its pool.
///
/// Requests are packed back to back without alignment into one of the three newest blocks (the
/// oldest of them first); when none has room, a new block gets the request plus an extra payload
/// that doubles from 1,000,000 bytes per new block up to 100,000,000. Freed space inside a block
/// is not reused; a block goes back to the system as soon as its last allocation is freed, and
/// every block with the pool. Each block is a page mapping of its own, so that its pages leave
/// the resident set when it goes, without a trim of the C library's heap.
///
/// Several threads may allocate, write and free at once; destruction is not synchronised. So that
/// they do not wait for each other, every thread works in a lane of its own (threads share a lane
/// only when more than `kLanes` of them live at once): its three newest blocks, the extra payload its next block gets,
/// and a lock. Requests of a thread land in its own lane's blocks, exactly as one thread's
/// requests would in a pool of one lane; a free by the allocating thread takes only its own
/// lane's lock, a free by another thread finds the block through the pool's shared list and then
/// takes the lock of the block's lane.
///
/// A pool may instead take its blocks from the C library's heap (`heapBlockBytes` above 0): each
/// block as large as the request that makes it, or `heapBlockBytes` if that is more, without
/// extra payload, and back to the heap when its last allocation goes. Such a pool suits a store
/// that is filled from buffers freed as it is filled: its blocks reuse the buffers' memory, where
/// mappings of its own would need that memory handed back to the system first, and releasing its
/// blocks costs no system call, where each released mapping interrupts every core the process
/// runs on.
///
/// `free` refuses a pointer outside every block and a free that would take a block's live count
/// below zero. With address tracking (on by default in sanitizer builds) it also refuses every
/// address that the pool has not handed out or that was already freed, so that a double free
/// cannot release a block that still holds live records.
class MemoryPool : public MemoryAllocator {
public:
  static constexpr std::uint64_t kInitialExtraBlockSize = 1'000'000;
  static constexpr std::uint64_t kMaxExtraBlockSize = 100'000'000;
  /// Lanes of one pool. Live threads are numbered from 0 (a number is reused once its thread has
  /// ended); thread number n works in lane n % kLanes.
  static constexpr std::size_t kLanes = 32;
  /// Whether pools track handed-out addresses unless told otherwise: in sanitizer builds.
  static bool const kTrackAddressesByDefault;

  /// What a block looks like from outside, for inspection.
  struct BlockInfo {
    std::byte const* data = nullptr;
    std::uint64_t used = 0;
    std::uint64_t capacity = 0;
    std::uint64_t liveCount = 0;
  };

  MemoryPool();
  explicit MemoryPool(bool trackAddresses);
  /// A pool whose blocks grow to at most `maxExtraBlockSize` bytes beyond the request that makes
  /// them (kMaxExtraBlockSize by default; at least kInitialExtraBlockSize).
  MemoryPool(bool trackAddresses, std::uint64_t maxExtraBlockSize);
  /// A pool whose blocks come from the C library's heap, at least `heapBlockBytes` (above 0)
  /// large; 0 makes the pool of the constructor before.
  MemoryPool(bool trackAddresses, std::uint64_t maxExtraBlockSize, std::uint64_t heapBlockBytes);
  MemoryPool(MemoryPool const&) = delete;
  MemoryPool& operator=(MemoryPool const&) = delete;
  /// Releases every block, whatever its live count.
  ~MemoryPool() override;

  /// `size` bytes inside some block, unaligned; null for 0 bytes (and nothing changes).
  void* alloc(std::size_t size) override;
  /// `size` bytes inside some block at a multiple of `alignment` (a power of two), as `alloc`
  /// otherwise: the padding before them is used up, and `free` takes the address handed out.
  /// Null for 0 bytes; the logic error of the base for an alignment that is no power of two.
  void* allocAligned(std::size_t size, std::size_t alignment) override;
  /// Reserves `writer.max()` bytes as `alloc` does, lets the writer fill them (under the lock of
  /// the calling thread's lane) and keeps only the bytes it reports as written; the rest stays free for later
  /// requests. Null, and nothing changes, when `max()` is 0.
  ///
  /// A writer that throws leaves the block counting one live allocation that nobody will free,
  /// so that block stays until the pool ends; the bytes are not used up and the address is not
  /// handed out. Accepted: the stores abandon a failed record and go on with the next one.
  void* write(MemoryWriter const& writer);
  /// Counts one allocation of the block holding `p` as freed and releases the block with its
  /// last one; null does nothing. Logic errors, with the pool unchanged: "in MemoryPool::free:
  /// pointer not from pool (too small)" below every block; "MemBlock::free: not from this block"
  /// outside the payload of the block below it; "in MemoryPool::free: block has no live
  /// allocation" when the block's live count is already 0; with address tracking "in
  /// MemoryPool::free: address not handed out or already freed".
  void free(void* p) override;
  /// Creates a new block of `size` bytes plus the current extra payload and makes it the newest
  /// of the calling thread's lane, as `alloc` would, without handing anything out.
  void addBlock(std::size_t size);

  /// The live blocks of every lane in ascending address order.
  std::vector<BlockInfo> blocks() const;
  /// The payload address of the block in recent slot 0 (newest), 1 or 2 of the calling thread's
  /// lane; null when the slot is empty.
  std::byte const* recentBlock(std::size_t slot) const;
  /// The extra payload that the next new block of the calling thread's lane gets.
  std::uint64_t nextBlockSize() const;
  bool tracksAddresses() const { return m_trackAddresses; }

private:
  struct MemBlock;
  /// Orders blocks, and finds them from any address, by address value.
  struct AddressLess {
    using is_transparent = void;
    template <class A, class B>
    bool operator()(A const* a, B const* b) const {
      return reinterpret_cast<std::uintptr_t>(a) < reinterpret_cast<std::uintptr_t>(b);
    }
  };

  using BlockSet = std::set<MemBlock*, AddressLess>;
  /// One thread's share of the pool; its lock guards its blocks' used bytes and live counts.
  struct alignas(64) Lane {
    std::mutex mutex;
    BlockSet blocks;
    std::array<MemBlock*, 3> recentBlocks{};
    std::uint64_t nextBlockSize = kInitialExtraBlockSize;
  };

  Lane& ownLane() const;
  /// The block of `blocks` whose payload holds `address`, or null.
  static MemBlock* payloadHolding(BlockSet const& blocks, void const* address);
  /// A recent block of `lane` with room for `size` bytes at `alignment`, or a new one.
  MemBlock* chooseBlock(Lane& lane, std::uint64_t size, std::size_t alignment);
  MemBlock* createBlock(Lane& lane, std::uint64_t size);
  /// The free of `p` in `block` of `lane`, whose lock the caller holds.
  void freeInBlock(Lane& lane, MemBlock* block, void* p);
  void releaseBlock(Lane& lane, MemBlock* block);
  /// The memory of a block of `bytes` (header and payload), and its release.
  void* allocateBlockMemory(std::size_t bytes) const;
  void releaseBlockMemory(void* raw, std::size_t bytes) const;
  /// Records `p` as handed out when addresses are tracked; the caller holds a lane's lock.
  void track(void* p);

  /// Lock order: a lane's lock before `m_blocksMutex` and `m_mutex`; a thread holds at most one
  /// lane's lock, and never both of the others.
  std::unique_ptr<Lane[]> m_lanes;
  /// Guards `m_handedOut`.
  mutable std::mutex m_mutex;
  /// Guards `m_blocks`: shared by the look-ups of frees from other threads (many threads at once
  /// when a container is emptied on the pool), exclusive while a block comes or goes.
  mutable std::shared_mutex m_blocksMutex;
  /// Every block of every lane, for frees by threads other than the allocating one.
  BlockSet m_blocks;
  bool m_trackAddresses;
  std::uint64_t m_maxExtraBlockSize;
  /// Above 0: the blocks come from the heap, at least this large.
  std::uint64_t m_heapBlockBytes;
  /// With address tracking: every handed-out address that is not yet freed, with its count (a
  /// writer that wrote nothing hands out the address of the next request too).
  std::unordered_map<void const*, std::uint32_t> m_handedOut;
};

}  // namespace qarn::algorithm::cluster_deisotoping
