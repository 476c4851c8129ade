#pragma once

#include <memory>
#include <vector>

namespace qarn::algorithm::cluster_deisotoping {

/// Destroys the working structures of a finished deisotoping run on the task pool while the
/// caller goes on: the run's input data, trees and selection hold hundreds of thousands of
/// clusters, raster images and pool blocks, whose destruction would otherwise keep the node's
/// thread (and every node waiting for its result) busy for a tenth of a second.
///
/// One hand-over at a time: a new one waits for the one before, and so does the destructor, so
/// that nothing outlives its owner. Hand-overs and waits may come from several threads; they take
/// turns. A cancelled run does not cut the destruction short. On a pool of up to four threads it
/// is by default a task of an isolated group of its own; on a larger pool, or when it may spread
/// over the whole pool (Spread), it runs on a thread of its own, by default with the destructors'
/// own parallel loops, so that the nodes running beside it keep the other cores. With one thread
/// in the arena it runs inline.
class DeferredRelease {
public:
  DeferredRelease();
  /// Waits for the last hand-over.
  ~DeferredRelease();
  DeferredRelease(DeferredRelease const&) = delete;
  DeferredRelease& operator=(DeferredRelease const&) = delete;

  /// How far the destructors' own parallel loops may spread.
  enum class Spread {
    /// Over a pool of up to four threads; on a larger one they stay on the releasing thread.
    kByPoolSize,
    /// Over the whole pool: what runs beside the release is light (a writer on one thread).
    kOverThePool,
  };

  /// Takes the last references to `objects` and lets them go in vector order, on the pool.
  /// Waits for the previous hand-over first.
  void release(std::vector<std::shared_ptr<void const>> objects, Spread spread = Spread::kByPoolSize);
  /// Waits until everything handed over is destroyed.
  void wait();

private:
  struct Group;
  std::unique_ptr<Group> group_;
};

}  // namespace qarn::algorithm::cluster_deisotoping
