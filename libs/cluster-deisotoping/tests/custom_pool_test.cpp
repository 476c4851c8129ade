// The recycling pool of a rasterisation thread: which chunk a request gets, which idle chunk a
// new one drops, the refused frees and the chunk-count notice.
#include <cluster-deisotoping/memory/custom_pool.hpp>

#include "parameter_test_support.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <stdexcept>
#include <utility>
#include <vector>

namespace qarn::algorithm::cluster_deisotoping {
namespace {

using test::messageOf;

/// (size, available) of every chunk, in the pool's order.
std::vector<std::pair<std::uint64_t, bool>> layout(CustomPool const& pool) {
  std::vector<std::pair<std::uint64_t, bool>> out;
  for (auto const& chunk : pool.chunks()) out.emplace_back(chunk.size, chunk.available);
  return out;
}

/// A pool with idle chunks of 100, 200 and 400 bytes.
struct IdlePool {
  CustomPool pool;
  void* b100;
  void* b200;
  void* b400;
  IdlePool() : b100(pool.alloc(100)), b200(pool.alloc(200)), b400(pool.alloc(400)) {
    pool.free(b100);
    pool.free(b200);
    pool.free(b400);
  }
};

TEST(CustomPool, ARequestGetsTheSmallestIdleChunkThatIsLargeEnough) {
  IdlePool idle;
  EXPECT_EQ(idle.pool.alloc(150), idle.b200);
  EXPECT_EQ(idle.pool.alloc(1), idle.b100);
  EXPECT_EQ(idle.pool.alloc(400), idle.b400);
  EXPECT_EQ(layout(idle.pool), (std::vector<std::pair<std::uint64_t, bool>>{{100, false}, {200, false}, {400, false}}));
}

TEST(CustomPool, ANewChunkDropsTheNearestSmallerIdleChunk) {
  IdlePool idle;
  void* big = idle.pool.alloc(500);
  EXPECT_NE(big, idle.b400);
  EXPECT_EQ(layout(idle.pool), (std::vector<std::pair<std::uint64_t, bool>>{{100, true}, {200, true}, {500, false}}));

  // Held chunks are never dropped: the nearest idle one below may lie further down.
  void* held200 = idle.pool.alloc(200);
  EXPECT_EQ(held200, idle.b200);
  idle.pool.alloc(300);
  EXPECT_EQ(layout(idle.pool), (std::vector<std::pair<std::uint64_t, bool>>{{200, false}, {300, false}, {500, false}}));
}

TEST(CustomPool, AmongEqualSizesTheNewestChunkComesFirst) {
  CustomPool pool;
  void* older = pool.alloc(64);
  void* newer = pool.alloc(64);
  ASSERT_EQ(pool.chunks().size(), 2u);
  EXPECT_EQ(pool.chunks()[0].buffer.get(), newer);
  pool.free(older);
  pool.free(newer);
  EXPECT_EQ(pool.alloc(64), newer);
  EXPECT_EQ(pool.alloc(64), older);
}

TEST(CustomPool, DoubleAndForeignFreesAreRefused) {
  CustomPool pool;
  void* p = pool.alloc(16);
  pool.free(p);
  EXPECT_EQ(messageOf<std::logic_error>([&] { pool.free(p); }), "CustomPool::free: data freed multiple times?");
  int foreign = 0;
  EXPECT_EQ(messageOf<std::logic_error>([&] { pool.free(&foreign); }), "CustomPool::free: data not from pool");
  // Inside a chunk is not the chunk.
  void* q = pool.alloc(16);
  EXPECT_EQ(messageOf<std::logic_error>([&] { pool.free(static_cast<std::byte*>(q) + 1); }),
            "CustomPool::free: data not from pool");
  pool.free(nullptr);
  EXPECT_FALSE(pool.chunks().at(0).available);
}

TEST(CustomPool, ZeroBytesGiveAChunkToo) {
  CustomPool pool;
  void* p = pool.alloc(0);
  EXPECT_NE(p, nullptr);
  pool.free(p);
  EXPECT_EQ(layout(pool), (std::vector<std::pair<std::uint64_t, bool>>{{0, true}}));
}

TEST(CustomPool, MoreThanAHundredChunksAreNoticedOnStandardOutput) {
  CustomPool pool;
  ::testing::internal::CaptureStdout();
  for (int i = 0; i < 100; ++i) pool.alloc(8);
  std::string const quiet = ::testing::internal::GetCapturedStdout();
  EXPECT_EQ(quiet, "");
  ::testing::internal::CaptureStdout();
  pool.alloc(8);
  pool.alloc(8);
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "CustomPool::alloc: 101 chunks!\nCustomPool::alloc: 102 chunks!\n");
}

}  // namespace
}  // namespace qarn::algorithm::cluster_deisotoping
