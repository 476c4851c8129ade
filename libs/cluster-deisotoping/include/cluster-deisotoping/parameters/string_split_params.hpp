#pragma once

#include <cstdint>

namespace qarn::algorithm::cluster_deisotoping {

/// How string clusters are split.
struct StringSplitParams {
  /// Turns twice the standard deviation at the highest intensity into the minimum split delta.
  double splitDeltaFactor = 0.0;
  double clusteringSplitFactor = 1.3;
  /// Clusters shorter than this are never split.
  std::uint64_t minClusterSize = 2;

  bool operator==(StringSplitParams const&) const = default;
};

}  // namespace qarn::algorithm::cluster_deisotoping
