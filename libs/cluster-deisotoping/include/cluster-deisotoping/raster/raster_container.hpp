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

  /// A cluster placed in the container's pool with its images, but not listed yet: destroyed and
  /// given back to the pool unless `append` lists it. Move-only; must not outlive its container.
  class PlacedCluster {
  public:
    PlacedCluster() = default;
    PlacedCluster(PlacedCluster&& other) noexcept;
    PlacedCluster& operator=(PlacedCluster&& other) noexcept;
    PlacedCluster(PlacedCluster const&) = delete;
    PlacedCluster& operator=(PlacedCluster const&) = delete;
    ~PlacedCluster();

    RasterCluster* get() const { return m_cluster; }
    explicit operator bool() const { return m_cluster != nullptr; }

  private:
    friend class RasterContainer;
    PlacedCluster(RasterContainer* owner, RasterCluster* cluster) : m_owner(owner), m_cluster(cluster) {}
    void reset();

    RasterContainer* m_owner = nullptr;
    RasterCluster* m_cluster = nullptr;
  };

  /// Moves `cluster` into memory of the pool, moves its images into the pool (`allocateInPool`)
  /// and appends it; returns the stored cluster. Nothing is appended when a step fails.
  RasterCluster* store(RasterCluster&& cluster);
  /// Constructs a cluster from `args` in memory of the pool and stores it as `store` does.
  template <class... Args>
  RasterCluster* emplace(Args&&... args) {
    return append(place(std::forward<Args>(args)...));
  }
  /// The first two steps of `emplace`: the cluster constructed from `args` in memory of the pool,
  /// its images moved into the pool, not listed. Needs no lock of the caller (the pool has its
  /// own), so that workers can prepare clusters while another one appends.
  template <class... Args>
  PlacedCluster place(Args&&... args) {
    void* memory = allocateObject();
    RasterCluster* cluster = nullptr;
    try {
      cluster = ::new (memory) RasterCluster(std::forward<Args>(args)...);
    } catch (...) {
      m_pool->free(memory);
      throw;
    }
    PlacedCluster placed(this, cluster);
    cluster->allocateInPool(m_pool);
    return placed;
  }
  /// Lists a placed cluster of this container as the last one (under the mutex) and returns it.
  /// When the list cannot grow, the standard allocation failure and the cluster stays with
  /// `placed`. A logic error "in RasterContainer::append: no cluster of this container" for an
  /// empty one or one placed by another container.
  RasterCluster* append(PlacedCluster&& placed);
  /// Destroys cluster i, gives its memory back to the pool and clears its slot (under the
  /// mutex); a cleared slot stays as it is. A logic error "in RasterContainer: bad index" for i
  /// at or beyond size().
  void remove(std::size_t i);
  /// Removes clusters `begin` to `end` - 1 as `remove` does each, taking the mutex once per 64
  /// of them and destroying them outside it, so that threads emptying different stretches of the
  /// container at once do not wait for each other. The logic error of `remove` when `end` lies
  /// beyond size(); nothing is removed then.
  void remove(std::size_t begin, std::size_t end);
  /// Keeps the clusters whose position `keep` marks where they are, listed in their order, and
  /// destroys the others (their memory back to the pool; on the task pool when there are many);
  /// cleared slots are dropped too. The kept clusters and their images stay in place: nothing is
  /// copied. A logic error "in RasterContainer::keepOnly: sizes don't match" when `keep` has
  /// another size than the container; nothing changes then.
  void keepOnly(std::vector<bool> const& keep);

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
  /// Destroys every cluster whose position `keep` does not mark (every one without `keep`) and
  /// clears its slot, giving its memory back to the pool when `giveBack`; on the task pool when
  /// there are many.
  void destroyClusters(std::vector<bool> const* keep, bool giveBack);

  std::mutex m_mutex;
  std::shared_ptr<MemoryPool> m_pool;
  std::vector<RasterCluster*> m_clusters;
};

}  // namespace qarn::algorithm::cluster_deisotoping
