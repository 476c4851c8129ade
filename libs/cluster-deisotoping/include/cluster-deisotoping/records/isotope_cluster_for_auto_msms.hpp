#pragma once

#include <datastructures/closed_interval.hpp>

#include <cstdint>
#include <limits>
#include <vector>

namespace qarn::algorithm::cluster_deisotoping {

class RasterCluster;

/// One candidate isotope cluster of an auto-MS/MS precursor as the selection sees it: the raster
/// clusters of its members, its mobility interval and its identifier. The pointers do not own:
/// the input data must outlive the record.
struct IsotopeClusterForAutoMsms {
  /// One per member, in member order; null for a member that is not a raster cluster.
  std::vector<RasterCluster const*> m_clusters;
  ClosedInterval<float> m_mobInterval{std::numeric_limits<float>::lowest(), std::numeric_limits<float>::max()};
  std::uint64_t m_id = 0;
};

}  // namespace qarn::algorithm::cluster_deisotoping
