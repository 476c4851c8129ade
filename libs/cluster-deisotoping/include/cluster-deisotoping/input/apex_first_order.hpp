#pragma once

#include <cstdint>
#include <vector>

namespace qarn::algorithm::cluster_deisotoping {

/// The positions of `apex` (the apex intensities of clusters, in cluster order) highest first,
/// equal ones by ascending position: exactly the order that a stable sort of the positions by
/// descending apex intensity gives.
///
/// Without a NaN that comparison with the position as tie-break is a strict total order, whose
/// sorted order is unique, so the positions are sorted on the task pool. A NaN compares as equal
/// to every value under that sort; then the stable merge sort runs itself, one thread, making the
/// same comparisons in the same sequence.
std::vector<std::uint64_t> apexFirstOrder(std::vector<float> const& apex);

}  // namespace qarn::algorithm::cluster_deisotoping
