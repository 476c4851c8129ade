// The deferred release of a finished deisotoping run's structures: everything handed over is
// destroyed exactly once, in the order handed over, on any thread count, also when the caller's
// task group is cancelled; the next hand-over and the owner's destruction wait for it.
#include <cluster-deisotoping/node/deferred_release.hpp>

#include <tbb/parallel_for.h>
#include <tbb/task_arena.h>
#include <tbb/task_group.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

namespace qarn::algorithm::cluster_deisotoping {
namespace {

/// Records its destruction (and, when asked, takes a while for it).
struct Tracked {
  Tracked(int n, std::vector<int>& order, std::mutex& lock, std::chrono::milliseconds slow = {})
      : number(n), destroyed(order), guard(lock), delay(slow) {}
  ~Tracked() {
    if (delay.count() > 0) std::this_thread::sleep_for(delay);
    std::lock_guard<std::mutex> hold(guard);
    destroyed.push_back(number);
  }
  int number;
  std::vector<int>& destroyed;
  std::mutex& guard;
  std::chrono::milliseconds delay;
};

struct Releases {
  std::vector<int> destroyed;
  std::mutex lock;
  std::vector<std::shared_ptr<void const>> objects(int first, int count, std::chrono::milliseconds slow = {}) {
    std::vector<std::shared_ptr<void const>> out;
    for (int n = first; n < first + count; ++n) out.push_back(std::make_shared<Tracked const>(n, destroyed, lock, slow));
    return out;
  }
  std::vector<int> seen() {
    std::lock_guard<std::mutex> hold(lock);
    return destroyed;
  }
};

TEST(DeferredRelease, EverythingHandedOverIsDestroyedOnceInOrderOnAnyThreadCount) {
  for (int threads : {1, 8}) {
    SCOPED_TRACE(threads);
    Releases run;
    tbb::task_arena(threads).execute([&] {
      DeferredRelease release;
      release.release(run.objects(0, 3, std::chrono::milliseconds(20)));
      if (threads == 1) {
        // Inline: gone before the call returns.
        EXPECT_EQ(run.seen(), (std::vector<int>{0, 1, 2}));
      }
      // The second hand-over waits for the first.
      release.release(run.objects(3, 2));
      EXPECT_GE(run.seen().size(), 3u);
      release.wait();
      EXPECT_EQ(run.seen(), (std::vector<int>{0, 1, 2, 3, 4}));
      release.wait();  // nothing pending: returns at once
    });
    EXPECT_EQ(run.seen(), (std::vector<int>{0, 1, 2, 3, 4}));
  }
}

TEST(DeferredRelease, ItsDestructionWaitsAlsoWhenTheCallersGroupIsCancelled) {
  Releases run;
  tbb::task_arena(8).execute([&] {
    tbb::task_group caller;
    caller.run([&] {
      DeferredRelease release;
      release.release(run.objects(0, 4, std::chrono::milliseconds(30)));
      // The run is cancelled while the structures are still being destroyed.
      caller.cancel();
    });
    caller.wait();
  });
  EXPECT_EQ(run.seen(), (std::vector<int>{0, 1, 2, 3}));
}

TEST(DeferredRelease, AnObjectStillHeldElsewhereOutlivesTheHandOver) {
  Releases run;
  std::shared_ptr<void const> kept;
  tbb::task_arena(4).execute([&] {
    DeferredRelease release;
    auto objects = run.objects(0, 2);
    kept = objects[1];
    release.release(std::move(objects));
    release.wait();
    EXPECT_EQ(run.seen(), (std::vector<int>{0}));
  });
  kept.reset();
  EXPECT_EQ(run.seen(), (std::vector<int>{0, 1}));
}

/// Records how many threads the arena its destructor runs in offers, and whether a parallel loop
/// there spreads over more than one thread.
struct ArenaProbe {
  ArenaProbe(std::atomic<int>& concurrency, std::atomic<int>& loopThreads)
      : seenConcurrency(concurrency), seenLoopThreads(loopThreads) {}
  ~ArenaProbe() {
    seenConcurrency = tbb::this_task_arena::max_concurrency();
    std::mutex lock;
    std::set<std::thread::id> threads;
    tbb::parallel_for(0, 64, [&](int) {
      std::this_thread::sleep_for(std::chrono::microseconds(200));
      std::lock_guard<std::mutex> hold(lock);
      threads.insert(std::this_thread::get_id());
    });
    seenLoopThreads = static_cast<int>(threads.size());
  }
  std::atomic<int>& seenConcurrency;
  std::atomic<int>& seenLoopThreads;
};

TEST(DeferredRelease, OnALargePoolTheDestructorsAndTheirParallelLoopsRunOnOneThread) {
  // The release runs beside other work: on a large pool it must not spread its destructors'
  // loops over the pool; on a small one it may.
  for (int threads : {8, 4}) {
    SCOPED_TRACE(threads);
    std::atomic<int> concurrency{0};
    std::atomic<int> loopThreads{0};
    tbb::task_arena(threads).execute([&] {
      DeferredRelease release;
      std::vector<std::shared_ptr<void const>> objects;
      objects.push_back(std::make_shared<ArenaProbe const>(concurrency, loopThreads));
      release.release(std::move(objects));
      release.wait();
    });
    if (threads == 8) {
      EXPECT_EQ(concurrency.load(), 1);
      EXPECT_EQ(loopThreads.load(), 1);
    } else {
      EXPECT_EQ(concurrency.load(), threads);
    }
  }
  // Asked to, a release on a large pool lets its loops spread.
  std::atomic<int> concurrency{0};
  std::atomic<int> loopThreads{0};
  tbb::task_arena(8).execute([&] {
    DeferredRelease release;
    std::vector<std::shared_ptr<void const>> objects;
    objects.push_back(std::make_shared<ArenaProbe const>(concurrency, loopThreads));
    release.release(std::move(objects), DeferredRelease::Spread::kOverThePool);
    release.wait();
  });
  EXPECT_GT(concurrency.load(), 1);
}

TEST(DeferredRelease, HandOversAndWaitsFromSeveralThreadsTakeTurns) {
  // Every hand-over's objects are destroyed exactly once, each batch in its order, and nothing
  // is left once the owner goes, whichever threads hand over and wait.
  Releases run;
  tbb::task_arena(8).execute([&] {
    DeferredRelease release;
    std::vector<std::thread> callers;
    for (int t = 0; t < 4; ++t) {
      callers.emplace_back([&release, &run, t] {
        for (int k = 0; k < 5; ++k) {
          release.release(run.objects(100 * t + 10 * k, 3, std::chrono::milliseconds(1)));
          if (k % 2 == 1) release.wait();
        }
      });
    }
    for (std::thread& caller : callers) caller.join();
  });
  std::vector<int> seen = run.seen();
  ASSERT_EQ(seen.size(), 4u * 5u * 3u);
  std::set<int> const distinct(seen.begin(), seen.end());
  EXPECT_EQ(distinct.size(), seen.size());
  for (std::size_t i = 0; i < seen.size(); i += 3) {
    EXPECT_EQ(seen[i] % 10, 0) << i;
    EXPECT_EQ(seen[i + 1], seen[i] + 1) << i;
    EXPECT_EQ(seen[i + 2], seen[i] + 2) << i;
  }
}

}  // namespace
}  // namespace qarn::algorithm::cluster_deisotoping
