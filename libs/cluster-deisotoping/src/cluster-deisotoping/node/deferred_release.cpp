#include <cluster-deisotoping/node/deferred_release.hpp>

#include <qarn/sys/free_memory.hpp>

#include <oneapi/tbb/task_arena.h>
#include <oneapi/tbb/task_group.h>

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

/// The task's body: the pool calls it as a const object. On a larger pool the objects go in an
/// arena of one thread, so that their destructors' parallel loops run on this thread alone: the
/// release runs beside the nodes after the deisotoping, and spread over many threads its frees
/// contend with each other and take the cores the MS/MS phase works on.
struct LetGo {
  mutable std::vector<std::shared_ptr<void const>> objects;
  void operator()() const noexcept {
    if (tbb::this_task_arena::max_concurrency() <= kSpreadOverPoolsUpTo) {
      letGo(objects);
      return;
    }
    try {
      tbb::task_arena alone(1);
      alone.execute([this] { letGo(objects); });
    } catch (...) {
      // The arena could not be made (no memory for it): the objects go here, as the pool runs
      // their destructors.
      letGo(objects);
    }
  }
};

}  // namespace

struct DeferredRelease::Group {
  tbb::task_group_context context{tbb::task_group_context::isolated};
  tbb::task_group tasks{context};
  bool running = false;
};

DeferredRelease::DeferredRelease() : group_(std::make_unique<Group>()) {}

DeferredRelease::~DeferredRelease() { wait(); }

void DeferredRelease::release(std::vector<std::shared_ptr<void const>> objects) {
  wait();
  if (tbb::this_task_arena::max_concurrency() <= 1) {
    letGo(objects);
    return;
  }
  group_->running = true;
  group_->tasks.run(LetGo{std::move(objects)});
}

void DeferredRelease::wait() {
  if (!group_->running) return;
  group_->running = false;
  // Destructors do not throw; the group is isolated, so no cancellation reaches it.
  try {
    group_->tasks.wait();
  } catch (...) {
  }
}

}  // namespace qarn::algorithm::cluster_deisotoping
