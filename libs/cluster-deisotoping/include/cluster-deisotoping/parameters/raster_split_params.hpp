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
  /// A cluster that the valley split keeps whole is cut in two along mobility (two ions of one
  /// m/z) when its mobility profile is at least `timsPairSplitWidthFactor` times as wide at half
  /// maximum as one ion's of the run, or `timsPairSplitSpreadFactor` times in its standard
  /// deviation, and two peaks of one ion's width explain it clearly better than one (either 0
  /// switches the cut off).
  float timsPairSplitWidthFactor = 1.2f;
  float timsPairSplitSpreadFactor = 1.4f;
  /// Each piece of such a cut carries at least this share of the cluster's intensity.
  float timsPairSplitMinShare = 0.12f;

  bool operator==(RasterSplitParams const&) const = default;
};

}  // namespace qarn::algorithm::cluster_deisotoping
