#pragma once

#include <lcms-clustering/detail/bin_index.hpp>

#include <cmath>
#include <cstdint>

namespace qarn::algorithm::timsclustering {

/// What the m/z and mobility windows and the default selection rule read of an open cluster of
/// the unique table, one cache line per slot, with the slot's neighbours in its bin list.
struct alignas(64) OpenClusterRecord {
  double mzMean = 0;
  double mzMin = 0;
  double mzMax = 0;
  double mobMin = 0;
  double mobMax = 0;
  double sumI = 0;
  /// Kept in single precision, so that the record stays one cache line: the mobility centroid
  /// serves only the centroid mobility window of heuristic 1, the m/z standard deviation the
  /// width reach.
  float mobMean = 0;
  float mzSd = 0;
  std::uint32_t prev = BinIndex::npos;
  std::uint32_t next = BinIndex::npos;

  /// With `observed`, the m/z limits are the extremes of the cluster's peaks rather than its
  /// centroid plus or minus two standard deviations (within them): the width reach bounds
  /// the window then, and a tailing ion's skewed peaks keep their tail.
  template <class TCluster>
  void assign(TCluster const& c, bool observed) {
    mzMean = c.mzStat.mean;
    mzMin = observed ? c.mzObservedMin : c.mzMin;
    mzMax = observed ? c.mzObservedMax : c.mzMax;
    mobMean = static_cast<float>(c.mobStat.mean);
    mzSd = static_cast<float>(std::sqrt(c.mzStat.variance));
    mobMin = c.mobMin;
    mobMax = c.mobMax;
    sumI = c.sumI;
  }
};

}  // namespace qarn::algorithm::timsclustering
