#pragma once

#include <cstddef>
#include <vector>

namespace qarn::algorithm::cluster_deisotoping {

class RasterCluster;

/// The positions of `clusters` biggest first: apex intensity descending, then sequence number
/// ascending, then position ascending; exactly the order that a stable sort of the positions by
/// that comparison gives (an apex of NaN compares as unequal to every apex and bigger than none).
///
/// The keys are gathered on the task pool. Without a NaN apex the comparison is a strict total
/// order, whose sorted order is unique, so the positions are sorted on the task pool as well; with
/// one the stable merge sort runs on the gathered keys, making the same comparisons in the same
/// sequence as on the clusters themselves.
std::vector<std::size_t> biggestFirstOrder(std::vector<RasterCluster const*> const& clusters);

}  // namespace qarn::algorithm::cluster_deisotoping
