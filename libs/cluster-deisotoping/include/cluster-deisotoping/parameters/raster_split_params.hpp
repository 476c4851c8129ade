#pragma once

#include <cstdint>

namespace qarn::algorithm::cluster_deisotoping {

/// How raster clusters are split.
struct RasterSplitParams {
  /// Multiplied with the median of the clusters' mean intensities to give the split delta.
  float timsSplitDeltaFactor = 0.0f;
  float timsSplitFactor = 1.38f;
  /// Gaussian smoothing sigmas of the split image.
  double timsSplitSigmaMob_ = 0.0;
  double timsSplitSigmaRt_ = 0.0;
  /// Smallest extent of a split part, in raw data-point steps, on each axis (never negative).
  std::int32_t timsMinClusterSizeRt = 0;
  std::int32_t timsMinClusterSizeMob = 0;
  bool timsSplittingEnabled = true;

  bool operator==(RasterSplitParams const&) const = default;
};

}  // namespace qarn::algorithm::cluster_deisotoping
