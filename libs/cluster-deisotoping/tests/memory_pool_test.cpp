// The block memory pool: where requests land, how blocks grow and go back to the system, the
// refused frees, and many threads at once (each packing into blocks of its own, freeing records
// of the others).
#include <cluster-deisotoping/memory/memory_pool.hpp>

#include <gtest/gtest.h>

#include <cstring>
#include <mutex>
#include <random>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace qarn::algorithm::cluster_deisotoping {
namespace {

/// Reserves `maxBytes`, writes `writeBytes` of `fill`, or throws.
class FillWriter : public MemoryWriter {
public:
  FillWriter(std::size_t maxBytes, std::size_t writeBytes, unsigned char fill = 0xAB, bool throws = false)
      : m_max(maxBytes), m_write(writeBytes), m_fill(fill), m_throws(throws) {}
  std::size_t max() const override { return m_max; }
  std::size_t write(void* destination) const override {
    if (m_throws) throw std::runtime_error("writer failed");
    std::memset(destination, m_fill, m_write);
    return m_write;
  }

private:
  std::size_t m_max;
  std::size_t m_write;
  unsigned char m_fill;
  bool m_throws;
};

template <class F>
std::string logicErrorOf(F const& call) {
  try {
    call();
  } catch (std::logic_error const& e) {
    return e.what();
  }
  return "<no error>";
}

std::byte* bytes(void* p) { return static_cast<std::byte*>(p); }

/// The heap block sizes the shared cases run with: 0 makes blocks of mappings of their own.
std::uint64_t const kHeapBlockSizes[] = {0, 4096};

bool inBlock(MemoryPool::BlockInfo const& block, void const* p) {
  auto const* b = static_cast<std::byte const*>(p);
  return b >= block.data && b < block.data + block.capacity;
}

TEST(MemoryPool, RequestsArePackedBackToBackIntoOneBlock) {
  MemoryPool pool;
  void* a = pool.alloc(13);
  void* b = pool.alloc(13);
  EXPECT_EQ(bytes(b) - bytes(a), 13);
  auto const blocks = pool.blocks();
  ASSERT_EQ(blocks.size(), 1u);
  EXPECT_EQ(blocks[0].capacity, 1'000'013u);
  EXPECT_EQ(blocks[0].used, 26u);
  EXPECT_EQ(blocks[0].liveCount, 2u);
  EXPECT_EQ(blocks[0].data, a);
  EXPECT_EQ(pool.nextBlockSize(), 2'000'000u);

  MemoryPool big;
  big.alloc(5'000'000);
  EXPECT_EQ(big.blocks().at(0).capacity, 6'000'000u);
}

TEST(MemoryPool, NothingIsRequestedForZeroBytes) {
  MemoryPool pool;
  EXPECT_EQ(pool.alloc(0), nullptr);
  EXPECT_EQ(pool.write(FillWriter(0, 0)), nullptr);
  EXPECT_TRUE(pool.blocks().empty());
  EXPECT_EQ(pool.nextBlockSize(), 1'000'000u);
}

TEST(MemoryPool, NewBlocksDoubleTheirExtraPayloadUpToTheCapAndGoAwayWithTheirLastAllocation) {
  // Each round's only allocation releases its block, so the next request makes a new one.
  MemoryPool pool;
  std::uint64_t const extras[] = {1'000'000,  2'000'000,  4'000'000,   8'000'000,   16'000'000,
                                  32'000'000, 64'000'000, 100'000'000, 100'000'000};
  for (std::uint64_t extra : extras) {
    SCOPED_TRACE(extra);
    void* p = pool.alloc(7);
    auto const blocks = pool.blocks();
    ASSERT_EQ(blocks.size(), 1u);
    EXPECT_EQ(blocks[0].capacity, 7 + extra);
    pool.free(p);
    EXPECT_TRUE(pool.blocks().empty());
    EXPECT_EQ(pool.recentBlock(0), nullptr);
  }
}

TEST(MemoryPool, APoolsOwnCapStopsTheDoublingAndIsNeverBelowTheFirstExtraPayload) {
  struct Case {
    std::uint64_t cap;
    std::vector<std::uint64_t> extras;
  };
  for (Case const& c : {Case{4'000'000, {1'000'000, 2'000'000, 4'000'000, 4'000'000}},
                        Case{3'000'000, {1'000'000, 2'000'000, 3'000'000, 3'000'000}},
                        Case{0, {1'000'000, 1'000'000}}}) {
    SCOPED_TRACE(c.cap);
    MemoryPool pool(false, c.cap);
    for (std::uint64_t extra : c.extras) {
      void* p = pool.alloc(7);
      ASSERT_EQ(pool.blocks().size(), 1u);
      EXPECT_EQ(pool.blocks()[0].capacity, 7 + extra);
      pool.free(p);
    }
  }
}

TEST(MemoryPool, OnlyTheThreeNewestBlocksAreSearchedOldestFirst) {
  MemoryPool pool;
  void* a = pool.alloc(1);          // block A: 999,999 bytes free
  void* b = pool.alloc(1'500'000);  // block B: 2,000,000 free
  void* c = pool.alloc(3'000'000);  // block C: 4,000,000 free
  auto const blocksOf = [&](void* p) {
    for (auto const& block : pool.blocks())
      if (inBlock(block, p)) return block.data;
    return static_cast<std::byte const*>(nullptr);
  };
  std::byte const* const blockA = blocksOf(a);
  std::byte const* const blockB = blocksOf(b);
  std::byte const* const blockC = blocksOf(c);
  EXPECT_EQ(pool.recentBlock(0), blockC);
  EXPECT_EQ(pool.recentBlock(1), blockB);
  EXPECT_EQ(pool.recentBlock(2), blockA);

  EXPECT_EQ(blocksOf(pool.alloc(10)), blockA);  // the oldest block that fits
  EXPECT_EQ(blocksOf(pool.alloc(1'500'000)), blockB);
  void* d = pool.alloc(5'000'000);  // a fourth block; A leaves the search
  std::byte const* const blockD = blocksOf(d);
  EXPECT_EQ(pool.recentBlock(2), blockB);
  EXPECT_EQ(blocksOf(pool.alloc(10)), blockB);  // A would have room, but is no longer searched
  EXPECT_EQ(pool.blocks().size(), 4u);

  // Releasing a recent block closes the gap in the slots, keeping their order.
  pool.free(c);
  EXPECT_EQ(pool.recentBlock(0), blockD);
  EXPECT_EQ(pool.recentBlock(1), blockB);
  EXPECT_EQ(pool.recentBlock(2), nullptr);
  EXPECT_EQ(pool.blocks().size(), 3u);
}

TEST(MemoryPool, AddBlockMakesTheNewestBlockWithoutHandingOutAnything) {
  MemoryPool pool;
  pool.addBlock(100);
  auto const blocks = pool.blocks();
  ASSERT_EQ(blocks.size(), 1u);
  EXPECT_EQ(blocks[0].capacity, 1'000'100u);
  EXPECT_EQ(blocks[0].liveCount, 0u);
  EXPECT_EQ(pool.recentBlock(0), blocks[0].data);
  EXPECT_EQ(pool.alloc(5), blocks[0].data);
}

TEST(MemoryPool, AWriterKeepsOnlyTheBytesItWrote) {
  MemoryPool pool;
  void* record = pool.write(FillWriter(100, 64, 0x5A));
  void* next = pool.alloc(8);
  EXPECT_EQ(bytes(next) - bytes(record), 64);
  EXPECT_EQ(std::to_integer<int>(bytes(record)[63]), 0x5A);
  EXPECT_EQ(pool.blocks().at(0).used, 72u);
  EXPECT_EQ(pool.blocks().at(0).liveCount, 2u);
}

TEST(MemoryPool, HeapBlocksHaveTheirSizeOrTheRequestsWithoutExtraPayload) {
  MemoryPool pool(false, MemoryPool::kMaxExtraBlockSize, 256);
  void* small = pool.alloc(10);
  void* packed = pool.write(FillWriter(100, 64, 0x5A));  // into the same block, after `small`
  EXPECT_EQ(bytes(packed) - bytes(small), 10);
  ASSERT_EQ(pool.blocks().size(), 1u);
  EXPECT_EQ(pool.blocks()[0].capacity, 256u);
  EXPECT_EQ(pool.blocks()[0].used, 74u);
  void* large = pool.write(FillWriter(1000, 700, 0x33));  // a block of the reservation's size
  void* rest = pool.alloc(300);                           // what the writer left
  EXPECT_EQ(bytes(rest) - bytes(large), 700);
  auto const blocks = pool.blocks();
  ASSERT_EQ(blocks.size(), 2u);
  EXPECT_EQ(blocks[0].capacity + blocks[1].capacity, 1256u);
  EXPECT_EQ(pool.nextBlockSize(), MemoryPool::kInitialExtraBlockSize);  // no doubling
  EXPECT_EQ(std::to_integer<int>(bytes(packed)[63]), 0x5A);
  EXPECT_EQ(std::to_integer<int>(bytes(large)[699]), 0x33);
  for (void* p : {small, packed, large}) pool.free(p);
  EXPECT_EQ(pool.blocks().size(), 1u);
  pool.free(rest);
  EXPECT_TRUE(pool.blocks().empty());
  // A block the pool still holds goes with the pool.
  pool.write(FillWriter(40, 40));
}

TEST(MemoryPool, AFailingWriterUsesNoBytesButKeepsItsBlockUntilThePoolEnds) {
  MemoryPool pool(true);
  void* first = pool.alloc(10);
  EXPECT_THROW(pool.write(FillWriter(50, 50, 0, true)), std::runtime_error);
  void* second = pool.alloc(10);
  EXPECT_EQ(bytes(second) - bytes(first), 10);  // the failed record's bytes were not used up
  pool.free(first);
  pool.free(second);
  auto const blocks = pool.blocks();
  ASSERT_EQ(blocks.size(), 1u);
  EXPECT_EQ(blocks[0].liveCount, 1u);  // the abandoned reservation
  // The failed reservation was never handed out: its address (now `second`'s, already freed)
  // cannot be freed again.
  EXPECT_EQ(logicErrorOf([&] { pool.free(second); }), "in MemoryPool::free: address not handed out or already freed");
}

TEST(MemoryPool, FreesOutsideEveryBlockAreRefusedAndChangeNothing) {
  for (std::uint64_t const heapBlockBytes : kHeapBlockSizes) {
    SCOPED_TRACE(heapBlockBytes == 0 ? "own mappings" : "heap blocks");
    MemoryPool pool(MemoryPool::kTrackAddressesByDefault, MemoryPool::kMaxExtraBlockSize, heapBlockBytes);
    EXPECT_NO_THROW(pool.free(nullptr));
    int onTheSide = 0;
    EXPECT_EQ(logicErrorOf([&] { pool.free(&onTheSide); }), "in MemoryPool::free: pointer not from pool (too small)");

    void* p = pool.alloc(16);
    auto const before = pool.blocks();
    std::byte* const data = before.at(0).data == p ? bytes(p) : nullptr;
    ASSERT_NE(data, nullptr);
    struct Case {
      char const* what;
      std::byte* address;
      char const* expected;
    };
    Case const cases[] = {
        {"below every block", data - 4096, "in MemoryPool::free: pointer not from pool (too small)"},
        {"inside the block record", data - 1, "MemBlock::free: not from this block"},
        {"just beyond the payload", data + before[0].capacity, "MemBlock::free: not from this block"},
    };
    for (Case const& c : cases) {
      EXPECT_EQ(logicErrorOf([&] { pool.free(c.address); }), c.expected) << c.what;
      auto const after = pool.blocks();
      ASSERT_EQ(after.size(), 1u) << c.what;
      EXPECT_EQ(after[0].liveCount, 1u) << c.what;
    }
    // The lock was released on every refusal.
    EXPECT_NE(pool.alloc(4), nullptr);
  }
}

TEST(MemoryPool, AFreeBeyondTheBlocksLiveCountIsRefused) {
  // A block made by addBlock holds no allocation: nothing in it can be freed.
  MemoryPool pool(false);
  pool.addBlock(64);
  std::byte* const data = const_cast<std::byte*>(pool.blocks().at(0).data);
  EXPECT_EQ(logicErrorOf([&] { pool.free(data); }), "in MemoryPool::free: block has no live allocation");
  EXPECT_EQ(pool.blocks().size(), 1u);
}

TEST(MemoryPool, WithAddressTrackingDoubleAndForeignFreesAreRefused) {
  MemoryPool pool(true);
  ASSERT_TRUE(pool.tracksAddresses());
  void* kept = pool.alloc(32);
  void* freed = pool.alloc(32);
  std::memset(kept, 0x11, 32);
  pool.free(freed);
  // Without tracking, the second free would release the block under `kept`.
  EXPECT_EQ(logicErrorOf([&] { pool.free(freed); }), "in MemoryPool::free: address not handed out or already freed");
  EXPECT_EQ(logicErrorOf([&] { pool.free(bytes(kept) + 1); }),
            "in MemoryPool::free: address not handed out or already freed");
  auto const blocks = pool.blocks();
  ASSERT_EQ(blocks.size(), 1u);
  EXPECT_EQ(blocks[0].liveCount, 1u);
  EXPECT_EQ(std::to_integer<int>(bytes(kept)[31]), 0x11);

  // A writer that wrote nothing hands out the address of the next request as well: both free.
  void* empty = pool.write(FillWriter(8, 0));
  void* same = pool.alloc(8);
  EXPECT_EQ(empty, same);
  pool.free(empty);
  pool.free(same);
  pool.free(kept);
  EXPECT_TRUE(pool.blocks().empty());
}

TEST(MemoryPool, SanitizerBuildsTrackAddressesByDefault) {
#if defined(__SANITIZE_ADDRESS__)
  bool const sanitized = true;
#else
  bool const sanitized = false;
#endif
  EXPECT_EQ(MemoryPool().tracksAddresses(), sanitized);
  EXPECT_EQ(MemoryPool::kTrackAddressesByDefault, sanitized);
}

TEST(MemoryPool, ManyThreadsAllocateWriteAndFreeAtOnce) {
  // Every thread keeps a window of live records, each filled with its own byte pattern, checks
  // them before freeing and ends with none; the pool must then hold no block.
  for (std::uint64_t const heapBlockBytes : kHeapBlockSizes) {
    SCOPED_TRACE(heapBlockBytes == 0 ? "own mappings" : "heap blocks");
    MemoryPool pool(MemoryPool::kTrackAddressesByDefault, MemoryPool::kMaxExtraBlockSize, heapBlockBytes);
    constexpr int kThreads = 16;
    constexpr int kRounds = 4000;
    std::vector<int> corrupted(kThreads, 0);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
      threads.emplace_back([&, t] {
        std::mt19937 random(static_cast<unsigned>(t));
        std::uniform_int_distribution<std::size_t> sizes(1, 300);
        struct Live {
          std::byte* p;
          std::size_t size;
          unsigned char fill;
        };
        std::vector<Live> live;
        auto const check = [&](Live const& record) {
          for (std::size_t i = 0; i < record.size; ++i)
            if (std::to_integer<unsigned char>(record.p[i]) != record.fill) return false;
          return true;
        };
        for (int round = 0; round < kRounds; ++round) {
          std::size_t const size = sizes(random);
          auto const fill = static_cast<unsigned char>(t * 16 + round % 16);
          std::byte* p = nullptr;
          if (round % 2 == 0) {
            p = bytes(pool.alloc(size));
            std::memset(p, fill, size);
          } else {
            p = bytes(pool.write(FillWriter(size + 20, size, fill)));
          }
          live.push_back({p, size, fill});
          if (live.size() > 50) {
            std::size_t const victim = random() % live.size();
            corrupted[t] += !check(live[victim]);
            pool.free(live[victim].p);
            live.erase(live.begin() + static_cast<std::ptrdiff_t>(victim));
          }
        }
        for (Live const& record : live) {
          corrupted[t] += !check(record);
          pool.free(record.p);
        }
      });
    }
    for (auto& thread : threads) thread.join();
    for (int t = 0; t < kThreads; ++t) EXPECT_EQ(corrupted[t], 0) << "thread " << t;
    EXPECT_TRUE(pool.blocks().empty());
  }
}

/// Runs `call` on a thread of its own and waits for it.
template <class F>
void onOtherThread(F const& call) {
  std::thread thread(call);
  thread.join();
}

TEST(MemoryPool, EachThreadPacksIntoBlocksOfItsOwnAndAnotherThreadsFreeReleasesThem) {
  MemoryPool pool(true);
  void* mine = pool.alloc(10);
  void* theirs = nullptr;
  void* theirsToo = nullptr;
  onOtherThread([&] {
    EXPECT_EQ(pool.recentBlock(0), nullptr);  // no block of this thread yet
    theirs = pool.alloc(20);
    theirsToo = pool.alloc(5);
    EXPECT_EQ(bytes(theirsToo) - bytes(theirs), 20);
    EXPECT_EQ(pool.nextBlockSize(), 2'000'000u);
  });
  auto blocks = pool.blocks();
  ASSERT_EQ(blocks.size(), 2u);
  EXPECT_LT(blocks[0].data, blocks[1].data);
  auto const& theirBlock = inBlock(blocks[0], theirs) ? blocks[0] : blocks[1];
  EXPECT_FALSE(inBlock(theirBlock, mine));
  EXPECT_EQ(theirBlock.used, 25u);
  EXPECT_EQ(theirBlock.liveCount, 2u);

  // This thread frees the other thread's records: the block goes away with the last one, and a
  // second free of it is refused without touching this thread's block.
  pool.free(theirs);
  pool.free(theirsToo);
  ASSERT_EQ(pool.blocks().size(), 1u);
  EXPECT_TRUE(inBlock(pool.blocks()[0], mine));
  // Below or above this thread's block, depending on where the system put the two.
  std::string const refusal = logicErrorOf([&] { pool.free(theirsToo); });
  EXPECT_TRUE(refusal == "MemBlock::free: not from this block" ||
              refusal == "in MemoryPool::free: pointer not from pool (too small)")
      << refusal;
  EXPECT_EQ(pool.blocks()[0].liveCount, 1u);

  // The other thread no longer finds the released block among its recent ones.
  onOtherThread([&] {
    void* again = pool.alloc(8);
    EXPECT_EQ(pool.recentBlock(1), nullptr);
    pool.free(again);
  });
  pool.free(mine);
  EXPECT_TRUE(pool.blocks().empty());
}

TEST(MemoryPool, FreesOfAThreadWithoutBlocksAreRefusedAsForAnyOther) {
  MemoryPool pool(false);
  std::byte* data = bytes(pool.alloc(16));
  onOtherThread([&] {
    EXPECT_EQ(logicErrorOf([&] { pool.free(data - 1); }), "MemBlock::free: not from this block");
    pool.free(data);
    EXPECT_EQ(logicErrorOf([&] { pool.free(data); }), "in MemoryPool::free: pointer not from pool (too small)");
  });
  EXPECT_TRUE(pool.blocks().empty());
}

TEST(MemoryPool, ThreadsFreeTheRecordsOfOtherThreads) {
  // Every thread allocates records and hands every second one to its neighbour, which checks and
  // frees it; blocks are thus released by threads other than the one that made them while the
  // making thread keeps allocating into its recent ones.
  MemoryPool pool(true);
  constexpr int kThreads = 8;
  constexpr int kRounds = 3000;
  struct Record {
    std::byte* p;
    std::size_t size;
    unsigned char fill;
  };
  std::vector<std::mutex> inboxLocks(kThreads);
  std::vector<std::vector<Record>> inboxes(kThreads);
  std::vector<int> corrupted(kThreads, 0);
  auto const check = [](Record const& record) {
    for (std::size_t i = 0; i < record.size; ++i)
      if (std::to_integer<unsigned char>(record.p[i]) != record.fill) return false;
    return true;
  };
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      std::mt19937 random(static_cast<unsigned>(t + 100));
      std::uniform_int_distribution<std::size_t> sizes(1, 400);
      std::vector<Record> own;
      auto const drainInbox = [&] {
        std::vector<Record> received;
        {
          std::lock_guard<std::mutex> lock(inboxLocks[static_cast<std::size_t>(t)]);
          received.swap(inboxes[static_cast<std::size_t>(t)]);
        }
        for (Record const& record : received) {
          corrupted[static_cast<std::size_t>(t)] += !check(record);
          pool.free(record.p);
        }
      };
      for (int round = 0; round < kRounds; ++round) {
        Record record{nullptr, sizes(random), static_cast<unsigned char>(t * 16 + round % 16)};
        record.p = bytes(pool.alloc(record.size));
        std::memset(record.p, record.fill, record.size);
        if (round % 2 == 0) {
          std::lock_guard<std::mutex> lock(inboxLocks[static_cast<std::size_t>((t + 1) % kThreads)]);
          inboxes[static_cast<std::size_t>((t + 1) % kThreads)].push_back(record);
        } else {
          own.push_back(record);
        }
        if (own.size() > 40) {
          corrupted[static_cast<std::size_t>(t)] += !check(own.front());
          pool.free(own.front().p);
          own.erase(own.begin());
        }
        if (round % 64 == 0) drainInbox();
      }
      for (Record const& record : own) {
        corrupted[static_cast<std::size_t>(t)] += !check(record);
        pool.free(record.p);
      }
    });
  }
  for (auto& thread : threads) thread.join();
  // What is left in the inboxes is freed by this thread.
  for (int t = 0; t < kThreads; ++t) {
    for (Record const& record : inboxes[static_cast<std::size_t>(t)]) {
      corrupted[static_cast<std::size_t>(t)] += !check(record);
      pool.free(record.p);
    }
  }
  for (int t = 0; t < kThreads; ++t) EXPECT_EQ(corrupted[static_cast<std::size_t>(t)], 0) << "thread " << t;
  EXPECT_TRUE(pool.blocks().empty());
}

}  // namespace
}  // namespace qarn::algorithm::cluster_deisotoping
