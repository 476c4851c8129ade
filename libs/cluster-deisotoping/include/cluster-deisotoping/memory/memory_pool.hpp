#pragma once

#include <cluster-deisotoping/memory/memory_allocator.hpp>

#include <array>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <set>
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
/// every block with the pool.
///
/// One mutex serialises every operation, so several threads may allocate, write and free at
/// once; destruction is not synchronised.
///
/// `free` refuses a pointer outside every block and a free that would take a block's live count
/// below zero. With address tracking (on by default in sanitizer builds) it also refuses every
/// address that the pool has not handed out or that was already freed, so that a double free
/// cannot release a block that still holds live records.
class MemoryPool : public MemoryAllocator {
public:
  static constexpr std::uint64_t kInitialExtraBlockSize = 1'000'000;
  static constexpr std::uint64_t kMaxExtraBlockSize = 100'000'000;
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
  /// Reserves `writer.max()` bytes as `alloc` does, lets the writer fill them (under the pool's
  /// lock) and keeps only the bytes it reports as written; the rest stays free for later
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
  /// Creates a new block of `size` bytes plus the current extra payload and makes it the newest,
  /// as `alloc` would, without handing anything out.
  void addBlock(std::size_t size);

  /// The live blocks in ascending address order.
  std::vector<BlockInfo> blocks() const;
  /// The payload address of the block in recent slot 0 (newest), 1 or 2; null when the slot is
  /// empty.
  std::byte const* recentBlock(std::size_t slot) const;
  /// The extra payload that the next new block gets.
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

  /// A recent block with room for `size` bytes at `alignment`, or a new one.
  MemBlock* chooseBlock(std::uint64_t size, std::size_t alignment);
  MemBlock* createBlock(std::uint64_t size);
  void releaseBlock(MemBlock* block);
  void track(void* p);

  mutable std::mutex m_mutex;
  std::set<MemBlock*, AddressLess> m_blocks;
  std::array<MemBlock*, 3> m_recentBlocks{};
  std::uint64_t m_nextBlockSize = kInitialExtraBlockSize;
  std::uint64_t m_maxBlockSize = kMaxExtraBlockSize;
  bool m_trackAddresses;
  /// With address tracking: every handed-out address that is not yet freed, with its count (a
  /// writer that wrote nothing hands out the address of the next request too).
  std::unordered_map<void const*, std::uint32_t> m_handedOut;
};

}  // namespace qarn::algorithm::cluster_deisotoping
