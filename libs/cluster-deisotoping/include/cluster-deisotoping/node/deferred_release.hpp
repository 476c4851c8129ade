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
/// that nothing outlives its owner. The destruction runs in a task group of its own, which a
/// cancelled run does not cut short. On a pool of more than four threads it runs on one thread
/// (the destructors' own parallel loops included), so that the nodes running beside it keep the
/// other cores. With one thread in the arena it runs inline.
class DeferredRelease {
public:
  DeferredRelease();
  /// Waits for the last hand-over.
  ~DeferredRelease();
  DeferredRelease(DeferredRelease const&) = delete;
  DeferredRelease& operator=(DeferredRelease const&) = delete;

  /// Takes the last references to `objects` and lets them go in vector order, on the pool.
  /// Waits for the previous hand-over first.
  void release(std::vector<std::shared_ptr<void const>> objects);
  /// Waits until everything handed over is destroyed.
  void wait();

private:
  struct Group;
  std::unique_ptr<Group> group_;
};

}  // namespace qarn::algorithm::cluster_deisotoping
