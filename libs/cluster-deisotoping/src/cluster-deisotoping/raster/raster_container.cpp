/*
 * Owns clusters that live in pool memory: each is built in raw pool memory, held by a
 * PlacedCluster until append moves the pointer into the slot list, and later ended by an explicit
 * destructor call. Removing a cluster empties its slot but keeps the slot, so the indices of the
 * others stay valid until keepOnly compacts the list. Sorting needs a list without empty slots, so
 * compaction has to come first. One mutex guards the slot list in append, remove and keepOnly;
 * sort and the destructor take no lock and need the container to themselves.
 */
#include <cluster-deisotoping/raster/raster_container.hpp>

#include <cluster-deisotoping/misc/helper.hpp>
#include <cluster-deisotoping/raster/biggest_first_order.hpp>
#include <cluster-deisotoping/store/flat_cluster_container.hpp>

#include <oneapi/tbb/blocked_range.h>
#include <oneapi/tbb/parallel_for.h>
#include <oneapi/tbb/task_arena.h>
#include <oneapi/tbb/task_group.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <numeric>
#include <utility>

namespace qarn::algorithm::cluster_deisotoping {
namespace {

/// Clusters from which the container is destroyed on the task pool.
constexpr std::size_t kParallelDestruction = 4096;

/// Reorders `items` so that item i is the old item at order[i].
template <class T>
void permute(std::vector<T>& items, std::vector<std::size_t> const& order) {
  // With items {a, b, c} and order {2, 0, 1} the result is {c, a, b}. The copy is built aside, so
  // items stays unchanged if a copy throws.
  std::vector<T> sorted;
  sorted.reserve(items.size());
  for (std::size_t i : order) sorted.push_back(items[i]);
  items.swap(sorted);
}

}  // namespace

RasterContainer::RasterContainer() : m_pool(std::make_shared<MemoryPool>()) {}

RasterContainer::RasterContainer(std::shared_ptr<MemoryPool> pool) : m_pool(std::move(pool)) {
  // Allocation and release use the pool without a null check, so a null pool is refused here.
  if (!m_pool) throwLogic("in RasterContainer: no pool");
}

RasterContainer::~RasterContainer() { destroyClusters(nullptr, false); }

// Takes no lock itself: keepOnly calls it with the mutex held. A null `keep` destroys all
// clusters; otherwise it needs one flag per slot. With `giveBack` false only the destructors run
// and no block is freed singly.
void RasterContainer::destroyClusters(std::vector<bool> const* keep, bool giveBack) {
  auto destroy = [&](std::size_t begin, std::size_t end) {
    for (std::size_t i = begin; i < end; ++i) {
      if (keep != nullptr && (*keep)[i]) continue;
      // The slot is emptied before the destructor runs, so a second pass over the same range, as
      // after a failed parallel loop, cannot destroy a cluster twice.
      RasterCluster* const cluster = std::exchange(m_clusters[i], nullptr);
      if (cluster == nullptr) continue;
      cluster->~RasterCluster();
      if (giveBack) m_pool->free(cluster);
    }
  };
  std::size_t const n = m_clusters.size();
  if (n < kParallelDestruction || tbb::this_task_arena::max_concurrency() <= 1) {
    destroy(0, n);
    return;
  }
  // The clusters of a run are independent: they are destroyed on the pool, in a group of its own
  // that a cancelled caller does not cut short, so that every one of them is.
  tbb::task_group_context own(tbb::task_group_context::isolated);
  try {
    tbb::parallel_for(
        tbb::blocked_range<std::size_t>(0, n, 512),
        [&](tbb::blocked_range<std::size_t> const& range) { destroy(range.begin(), range.end()); }, own);
  } catch (...) {
    // The loop itself could not run (no memory for its tasks): the clusters it did not reach are
    // destroyed here, one by one.
    destroy(0, n);
  }
}

void* RasterContainer::allocateObject() {
  void* memory = m_pool->allocAligned(sizeof(RasterCluster), alignof(RasterCluster));
  if (memory == nullptr) throw std::bad_alloc();
  return memory;
}

RasterContainer::PlacedCluster::PlacedCluster(PlacedCluster&& other) noexcept
    : m_owner(other.m_owner), m_cluster(std::exchange(other.m_cluster, nullptr)) {}

RasterContainer::PlacedCluster& RasterContainer::PlacedCluster::operator=(PlacedCluster&& other) noexcept {
  if (this != &other) {
    // Must precede the change of owner, because the old cluster goes back to the pool of the old
    // owner.
    reset();
    m_owner = other.m_owner;
    m_cluster = std::exchange(other.m_cluster, nullptr);
  }
  return *this;
}

RasterContainer::PlacedCluster::~PlacedCluster() { reset(); }

// Reaches the pool through the owner, so a PlacedCluster that still holds a cluster must not
// outlive its container.
void RasterContainer::PlacedCluster::reset() {
  if (m_cluster == nullptr) return;
  RasterCluster* const cluster = std::exchange(m_cluster, nullptr);
  cluster->~RasterCluster();
  m_owner->m_pool->free(cluster);
}

RasterCluster* RasterContainer::append(PlacedCluster&& placed) {
  if (!placed || placed.m_owner != this) throwLogic("in RasterContainer::append: no cluster of this container");
  std::lock_guard<std::mutex> lock(m_mutex);
  // Ownership passes only after push_back has succeeded; if that throws, `placed` still destroys
  // and frees the cluster.
  m_clusters.push_back(placed.m_cluster);
  return std::exchange(placed.m_cluster, nullptr);
}

RasterCluster* RasterContainer::store(RasterCluster&& cluster) { return emplace(std::move(cluster)); }

void RasterContainer::remove(std::size_t i) {
  std::lock_guard<std::mutex> lock(m_mutex);
  if (i >= m_clusters.size()) throwLogic("in RasterContainer: bad index");
  RasterCluster* const cluster = std::exchange(m_clusters[i], nullptr);
  if (cluster == nullptr) return;
  cluster->~RasterCluster();
  m_pool->free(cluster);
}

// Works in batches, so that destructors and frees run outside the lock and other threads wait only
// for the pointer swaps. 150 slots go as 64, 64 and 22. An empty range does nothing, though `end`
// is still checked.
void RasterContainer::remove(std::size_t begin, std::size_t end) {
  constexpr std::size_t kAtOnce = 64;
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (end > m_clusters.size()) throwLogic("in RasterContainer: bad index");
  }
  std::array<RasterCluster*, kAtOnce> taken{};
  while (begin < end) {
    std::size_t const count = std::min(kAtOnce, end - begin);
    {
      std::lock_guard<std::mutex> lock(m_mutex);
      for (std::size_t k = 0; k < count; ++k) taken[k] = std::exchange(m_clusters[begin + k], nullptr);
    }
    for (std::size_t k = 0; k < count; ++k) {
      if (taken[k] == nullptr) continue;
      taken[k]->~RasterCluster();
      m_pool->free(taken[k]);
    }
    begin += count;
  }
}

void RasterContainer::keepOnly(std::vector<bool> const& keep) {
  std::lock_guard<std::mutex> lock(m_mutex);
  if (keep.size() != m_clusters.size()) throwLogic("in RasterContainer::keepOnly: sizes don't match");
  destroyClusters(&keep, true);
  // Also drops slots that were already empty, even if their flag is true: {A, null, C} with {true,
  // true, false} becomes {A}. The survivors keep their order.
  m_clusters.erase(std::remove(m_clusters.begin(), m_clusters.end(), nullptr), m_clusters.end());
}

void RasterContainer::sort(std::shared_ptr<FlatClusterContainer> flat) {
  std::size_t const n = m_clusters.size();
  if (std::find(m_clusters.begin(), m_clusters.end(), nullptr) != m_clusters.end())
    throwLogic("in RasterContainer::sort: empty slot");
  // The sequence numbers are unique, so the order is unique too.
  std::vector<std::size_t> const order =
      biggestFirstOrder(std::vector<RasterCluster const*>(m_clusters.begin(), m_clusters.end()));
  permute(m_clusters, order);
  if (!flat) return;
  if (flat->size() != n) throwLogic("in reSort: sizes don't match");
  // The same order is applied to both lists, so record i still belongs to cluster i.
  permute(flat->records(), order);
}

}  // namespace qarn::algorithm::cluster_deisotoping
