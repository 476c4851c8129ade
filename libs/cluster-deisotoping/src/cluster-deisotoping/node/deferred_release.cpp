#include <cluster-deisotoping/node/deferred_release.hpp>

#include <qarn/sys/free_memory.hpp>

#include <oneapi/tbb/task_arena.h>
#include <oneapi/tbb/task_group.h>

#include <mutex>
#include <thread>
#include <utility>

namespace qarn::algorithm::cluster_deisotoping {

namespace {

/// Lets the objects go, then hands the pages they held back to the system: the nodes after the
/// deisotoping (the result writers and the MS/MS phase) would not reuse most of them, and freed
/// memory kept by the allocator's arenas stays resident.
void letGo(std::vector<std::shared_ptr<void const>>& objects) noexcept {
  for (auto& object : objects) object.reset();
  objects.clear();
  qarn::sys::returnFreeMemoryToSystem();
}

/// Pools of at most this many threads let the release spread its destructors' parallel loops
/// over all of them: there their frees into the shared memory pools and allocator arenas contend
/// little, and the release ends soonest.
constexpr int kSpreadOverPoolsUpTo = 4;

/// The objects in an arena of one thread, so that their destructors' parallel loops run on the
/// calling thread alone.
void letGoAlone(std::vector<std::shared_ptr<void const>>& objects) noexcept {
  try {
    tbb::task_arena alone(1);
    alone.execute([&objects] { letGo(objects); });
  } catch (...) {
    // The arena could not be made (no memory for it): the objects go here, as the caller's
    // arena runs their destructors.
    letGo(objects);
  }
}

/// The pool's task on a small pool: it calls it as a const object.
struct LetGo {
  mutable std::vector<std::shared_ptr<void const>> objects;
  void operator()() const noexcept { letGo(objects); }
};

}  // namespace

/// On a small pool the release is a task of an isolated group in the caller's arena. On a larger
/// one, or when it may spread over the pool whatever its size, it runs on a thread of its own (by
/// default alone in its arena): the release runs beside the nodes after the deisotoping, spread
/// over many threads its frees contend with each other and take the cores the MS/MS phase works
/// on, and as a task of the pool any thread of the pool that waits (for the workflow's end, say)
/// could take it up and be held by it.
struct DeferredRelease::Group {
  tbb::task_group_context context{tbb::task_group_context::isolated};
  tbb::task_group tasks{context};
  std::thread alone;
  /// Hand-overs and waits may come from several threads (a result handing over its table while
  /// its node starts the next run): one at a time.
  std::mutex lock;
  bool running = false;

  /// Waits for the hand-over in progress; `lock` is held.
  void waitHeld() {
    // Joining fails only for a thread joining itself: what the thread destroys never hands over.
    if (alone.joinable()) alone.join();
    if (!running) return;
    running = false;
    // Destructors do not throw; the group is isolated, so no cancellation reaches it.
    try {
      tasks.wait();
    } catch (...) {
    }
  }
};

DeferredRelease::DeferredRelease() : group_(std::make_unique<Group>()) {}

DeferredRelease::~DeferredRelease() { wait(); }

void DeferredRelease::release(std::vector<std::shared_ptr<void const>> objects, Spread spread) {
  std::unique_lock<std::mutex> hold(group_->lock);
  group_->waitHeld();
  int const threads = tbb::this_task_arena::max_concurrency();
  if (threads <= 1) {
    hold.unlock();
    letGo(objects);
    return;
  }
  if (threads <= kSpreadOverPoolsUpTo && spread == Spread::kByPoolSize) {
    group_->tasks.run(LetGo{std::move(objects)});
    group_->running = true;
    return;
  }
  // Shared with the thread, so that they are still here should the thread fail to start.
  auto const pending = std::make_shared<std::vector<std::shared_ptr<void const>>>(std::move(objects));
  bool const alone = spread == Spread::kByPoolSize;
  try {
    group_->alone = std::thread([pending, alone] { alone ? letGoAlone(*pending) : letGo(*pending); });
  } catch (...) {
    // No thread to be had: the objects go here, as they would have gone there.
    hold.unlock();
    alone ? letGoAlone(*pending) : letGo(*pending);
  }
}

void DeferredRelease::wait() {
  std::lock_guard<std::mutex> hold(group_->lock);
  group_->waitHeld();
}

}  // namespace qarn::algorithm::cluster_deisotoping
