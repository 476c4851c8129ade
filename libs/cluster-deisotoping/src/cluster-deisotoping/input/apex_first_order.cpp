/*
 * Returns the indices of the apex values, largest value first, leaving the values themselves in
 * place.
 */
#include <cluster-deisotoping/input/apex_first_order.hpp>

#include <oneapi/tbb/parallel_sort.h>

#include <algorithm>
#include <cmath>
#include <numeric>

namespace qarn::algorithm::cluster_deisotoping {

std::vector<std::uint64_t> apexFirstOrder(std::vector<float> const& apex) {
  std::vector<std::uint64_t> order(apex.size());
  std::iota(order.begin(), order.end(), std::uint64_t{0});
  bool const anyNan = std::any_of(apex.begin(), apex.end(), [](float a) { return std::isnan(a); });
  if (anyNan) {
    std::stable_sort(order.begin(), order.end(), [&apex](std::uint64_t a, std::uint64_t b) { return apex[a] > apex[b]; });
    return order;
  }
  // parallel_sort is not stable, so equal values are ordered by index to fix the result: {2, 5, 5}
  // gives 1, 2, 0.
  tbb::parallel_sort(order.begin(), order.end(), [&apex](std::uint64_t a, std::uint64_t b) {
    if (apex[a] != apex[b]) return apex[a] > apex[b];
    return a < b;
  });
  return order;
}

}  // namespace qarn::algorithm::cluster_deisotoping
