#pragma once

#include <cluster-deisotoping/memory/memory_pool.hpp>
#include <cluster-deisotoping/raster/raster_cluster.hpp>

#include <cstddef>
#include <memory>
#include <mutex>
#include <new>
#include <utility>
#include <vector>

namespace qarn::algorithm::cluster_deisotoping {

class FlatClusterContainer;

/// The raster clusters of one ion-mobility deisotoping run and the memory pool in which the
/// cluster objects and their images live. The container owns the clusters; a slot may be null
/// once its cluster was removed.
///
/// Workers of the rasterisation store clusters concurrently (the list append takes the
/// container's mutex; the pool serialises its own allocations). `sort` and the readers run when
/// nobody stores any more.
class RasterContainer {
public:
  /// An empty container with a new memory pool of its own.
  RasterContainer();
  /// An empty container whose clusters go into `pool`.
  explicit RasterContainer(std::shared_ptr<MemoryPool> pool);
  RasterContainer(RasterContainer const&) = delete;
  RasterContainer& operator=(RasterContainer const&) = delete;
  /// Runs the destructor of every cluster; their memory goes with the pool.
  ~RasterContainer();

  /// Moves `cluster` into memory of the pool, moves its images into the pool (`allocateInPool`)
  /// and appends it; returns the stored cluster. Nothing is appended when a step fails.
  RasterCluster* store(RasterCluster&& cluster);
  /// Constructs a cluster from `args` in memory of the pool and stores it as `store` does.
  template <class... Args>
  RasterCluster* emplace(Args&&... args) {
    void* memory = allocateObject();
    RasterCluster* cluster = nullptr;
    try {
      cluster = ::new (memory) RasterCluster(std::forward<Args>(args)...);
    } catch (...) {
      m_pool->free(memory);
      throw;
    }
    return adopt(cluster);
  }
  /// Destroys cluster i, gives its memory back to the pool and clears its slot (under the
  /// mutex); a cleared slot stays as it is. A logic error "in RasterContainer: bad index" for i
  /// at or beyond size().
  void remove(std::size_t i);

  /// Orders the clusters by apex intensity, largest first, equal apex intensities by ascending
  /// sequence number (`RasterCluster::biggerThan`), and the records of `flat`, when given, the
  /// same way, so that record k keeps holding the peaks of cluster k. A logic error "in reSort:
  /// sizes don't match" when `flat` holds another number of records; the clusters are then
  /// already ordered and `flat` is unchanged. An empty slot is a logic error "in
  /// RasterContainer::sort: empty slot" (nothing is reordered then).
  void sort(std::shared_ptr<FlatClusterContainer> flat);

  std::size_t size() const { return m_clusters.size(); }
  /// Cluster i (null for a cleared slot); i must be below size().
  RasterCluster* operator[](std::size_t i) const { return m_clusters[i]; }
  std::vector<RasterCluster*> const& clusters() const { return m_clusters; }
  std::shared_ptr<MemoryPool> const& pool() const { return m_pool; }
  /// Guards the cluster list while workers append to it.
  std::mutex& mutex() { return m_mutex; }

private:
  void* allocateObject();
  /// Moves the images of `cluster` (constructed in pool memory) into the pool and appends it;
  /// destroys it and frees its memory when that fails.
  RasterCluster* adopt(RasterCluster* cluster);

  std::mutex m_mutex;
  std::shared_ptr<MemoryPool> m_pool;
  std::vector<RasterCluster*> m_clusters;
};

}  // namespace qarn::algorithm::cluster_deisotoping
