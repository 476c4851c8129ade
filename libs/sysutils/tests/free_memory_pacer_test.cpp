#include <qarn/sys/free_memory_pacer.hpp>

#include <gtest/gtest.h>

#include <atomic>
#include <cstddef>
#include <thread>
#include <vector>

namespace {

using qarn::sys::FreeMemoryPacer;

TEST(FreeMemoryPacer, ReturnsOnceForEveryIntervalCompletedAndOnceForAPieceSpanningSeveral) {
  int returns = 0;
  FreeMemoryPacer pacer(100, [&] { ++returns; });
  pacer.freed(60);
  pacer.freed(39);
  EXPECT_EQ(returns, 0) << "99 bytes of an interval of 100";
  pacer.freed(1);
  EXPECT_EQ(returns, 1);
  pacer.freed(0);
  pacer.freed(99);
  EXPECT_EQ(returns, 1) << "199 bytes";
  // One piece over three more multiples: one return frees it all.
  pacer.freed(301);
  EXPECT_EQ(returns, 2);
  EXPECT_EQ(pacer.total(), 500u);
}

TEST(FreeMemoryPacer, PiecesFromManyThreadsMakeOneReturnPerInterval) {
  std::atomic<int> returns{0};
  FreeMemoryPacer pacer(64000, [&] { returns.fetch_add(1); });
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t)
    threads.emplace_back([&pacer] {
      for (int k = 0; k < 10000; ++k) pacer.freed(1000);
    });
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(pacer.total(), 80'000'000u);
  EXPECT_EQ(returns.load(), 80'000'000 / 64000);
}

TEST(FreeMemoryPacer, ANewIntervalHoldsFromTheNextCallOn) {
  int returns = 0;
  FreeMemoryPacer pacer(100, [&] { ++returns; });
  pacer.setInterval(1000);
  EXPECT_EQ(pacer.interval(), 1000u);
  for (int k = 0; k < 9; ++k) pacer.freed(100);
  EXPECT_EQ(returns, 0) << "900 bytes cross no multiple of 1000";
  pacer.freed(100);
  EXPECT_EQ(returns, 1);
  // Back to a short interval: the bytes counted so far stay counted; the next multiple of 100
  // that a call crosses makes a return.
  pacer.setInterval(100);
  pacer.freed(50);
  EXPECT_EQ(returns, 1);
  pacer.freed(50);
  EXPECT_EQ(returns, 2);
  EXPECT_EQ(pacer.total(), 1100u);
  pacer.setInterval(0);
  EXPECT_EQ(pacer.interval(), 1u) << "a zero interval counts as one byte, as at construction";
}

TEST(FreeMemoryPacer, TheDefaultReturnRunsAndAZeroIntervalCountsAsOneByte) {
  int returns = 0;
  FreeMemoryPacer counting(0, [&] { ++returns; });
  counting.freed(1);
  counting.freed(1);
  EXPECT_EQ(returns, 2);
  FreeMemoryPacer system(1);
  system.freed(1);  // returns the free memory of the allocator; must simply work
  EXPECT_EQ(system.total(), 1u);
}

}  // namespace
