/*
 * Lists job numbers with the leading jobs first, in their own order, and then the ranges between
 * bounds, longest first.
 */
#include <lcms-clustering/detail/largest_first_jobs.hpp>

#include <numeric>

namespace qarn::algorithm::timsclustering {

void LargestFirstJobs::order(std::size_t leading, std::span<std::size_t const> bounds) {
  std::size_t const ranges = bounds.empty() ? 0 : bounds.size() - 1;
  order_.resize(leading + ranges);
  std::iota(order_.begin(), order_.end(), std::uint32_t{0});
  // With leading 2 and bounds 0, 5, 7, 20 the order is 0, 1, 4, 2, 3.
  auto const length = [&](std::uint32_t job) { return bounds[job - leading + 1] - bounds[job - leading]; };
  std::stable_sort(order_.begin() + static_cast<std::ptrdiff_t>(leading), order_.end(),
                   [&](std::uint32_t a, std::uint32_t b) { return length(a) > length(b); });
}

}  // namespace qarn::algorithm::timsclustering
