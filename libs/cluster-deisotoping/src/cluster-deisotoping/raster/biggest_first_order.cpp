/*
 * Ranks clusters by falling apex intensity, then by rising sequence number, and returns their
 * positions in the input. Both values are first copied into a compact key array in parallel, so
 * the sort does not go back to the clusters. The pointers must not be null.
 */
#include <cluster-deisotoping/raster/biggest_first_order.hpp>

#include <cluster-deisotoping/raster/raster_cluster.hpp>

#include <oneapi/tbb/blocked_range.h>
#include <oneapi/tbb/parallel_for.h>
#include <oneapi/tbb/parallel_sort.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numeric>

namespace qarn::algorithm::cluster_deisotoping {

namespace {

struct Key {
  float apex;
  std::uint64_t sequenceNumber;
};

}  // namespace

std::vector<std::size_t> biggestFirstOrder(std::vector<RasterCluster const*> const& clusters) {
  std::size_t const n = clusters.size();
  std::vector<Key> keys(n);
  tbb::parallel_for(tbb::blocked_range<std::size_t>(0, n, 4096), [&](tbb::blocked_range<std::size_t> const& range) {
    for (std::size_t i = range.begin(); i != range.end(); ++i)
      keys[i] = {clusters[i]->getApexIntensity(), clusters[i]->sequenceNumber()};
  });
  std::vector<std::size_t> order(n);
  std::iota(order.begin(), order.end(), std::size_t{0});
  bool const anyNan = std::any_of(keys.begin(), keys.end(), [](Key const& k) { return std::isnan(k.apex); });
  if (anyNan) {
    std::stable_sort(order.begin(), order.end(), [&keys](std::size_t a, std::size_t b) {
      Key const& x = keys[a];
      Key const& y = keys[b];
      if (x.apex != y.apex) return x.apex > y.apex;
      return x.sequenceNumber < y.sequenceNumber;
    });
    return order;
  }
  tbb::parallel_sort(order.begin(), order.end(), [&keys](std::size_t a, std::size_t b) {
    Key const& x = keys[a];
    Key const& y = keys[b];
    if (x.apex != y.apex) return x.apex > y.apex;
    if (x.sequenceNumber != y.sequenceNumber) return x.sequenceNumber < y.sequenceNumber;
    // The parallel sort is not stable, so the position settles full ties and makes the result
    // repeatable. Apexes 5, 9, 5 with sequence numbers 7, 1, 3 give the order 1, 2, 0.
    return a < b;
  });
  return order;
}

}  // namespace qarn::algorithm::cluster_deisotoping
