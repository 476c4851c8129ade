// The process-wide count of the bytes that the deisotoping pools hold: blocks and chunks are
// counted when they are taken and given back, whichever way they go, and the peak follows.
#include <cluster-deisotoping/memory/custom_pool.hpp>
#include <cluster-deisotoping/memory/memory_pool.hpp>
#include <cluster-deisotoping/memory/pool_statistics.hpp>

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>

namespace qarn::algorithm::cluster_deisotoping {
namespace {

std::uint64_t capacityOf(MemoryPool const& pool) {
  std::uint64_t bytes = 0;
  for (MemoryPool::BlockInfo const& block : pool.blocks()) bytes += block.capacity;
  return bytes;
}

TEST(PoolStatistics, MemoryPoolBlocksCountFromCreationUntilTheirLastFreeOrThePoolsEnd) {
  std::uint64_t const before = PoolStatistics::bytes();
  PoolStatistics::resetPeak();
  {
    MemoryPool pool(false);
    void* a = pool.alloc(100);
    std::uint64_t const oneBlock = PoolStatistics::bytes() - before;
    // The payload and the block record in front of it.
    EXPECT_GT(oneBlock, capacityOf(pool));
    EXPECT_LT(oneBlock, capacityOf(pool) + 256);

    // Larger than the remaining room: a second block.
    void* b = pool.alloc(3'000'000);
    std::uint64_t const twoBlocks = PoolStatistics::bytes() - before;
    EXPECT_GT(twoBlocks, capacityOf(pool));
    EXPECT_EQ(PoolStatistics::peakBytes(), PoolStatistics::bytes());

    // The last free of a block releases it.
    pool.free(b);
    EXPECT_EQ(PoolStatistics::bytes() - before, oneBlock);
    EXPECT_EQ(PoolStatistics::peakBytes() - before, twoBlocks);
    (void)a;  // still live: the pool's end releases its block
  }
  EXPECT_EQ(PoolStatistics::bytes(), before);
  PoolStatistics::resetPeak();
  EXPECT_EQ(PoolStatistics::peakBytes(), before);
}

TEST(PoolStatistics, CustomPoolChunksCountUntilDroppedOrThePoolsEnd) {
  std::uint64_t const before = PoolStatistics::bytes();
  {
    CustomPool pool;
    void* small = pool.alloc(1000);
    pool.free(small);
    EXPECT_EQ(PoolStatistics::bytes() - before, 1000u);
    // A larger chunk drops the idle smaller one.
    void* large = pool.alloc(5000);
    EXPECT_EQ(PoolStatistics::bytes() - before, 5000u);
    pool.free(large);
    // Reuse takes nothing new.
    void* again = pool.alloc(4000);
    EXPECT_EQ(PoolStatistics::bytes() - before, 5000u);
    void* second = pool.alloc(10);
    EXPECT_EQ(PoolStatistics::bytes() - before, 5010u);
    (void)again;
    (void)second;
  }
  EXPECT_EQ(PoolStatistics::bytes(), before);
}

}  // namespace
}  // namespace qarn::algorithm::cluster_deisotoping
