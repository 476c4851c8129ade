#pragma once

#include <atomic>
#include <cstdint>

namespace qarn::algorithm::timsclustering {

/// While a scope is alive, the clusters constructed (or copied) on its thread draw their ids
/// from its source instead of the process-wide counter: work that runs beside the insertion
/// (the steps of a batch of closed clusters) counts its ids apart, and the caller later moves
/// them to where the one-thread-at-a-time order would have drawn them. A scope restores the
/// thread's previous source when it ends; a scope of no source draws from the process-wide
/// counter again.
class ClusterIdScope {
public:
  using Source = std::atomic<std::int64_t>;

  explicit ClusterIdScope(Source* source);
  ~ClusterIdScope();
  ClusterIdScope(ClusterIdScope const&) = delete;
  ClusterIdScope& operator=(ClusterIdScope const&) = delete;

  /// The source of the calling thread; null: the process-wide counter.
  static Source* current();

private:
  Source* previous_;
};

}  // namespace qarn::algorithm::timsclustering
