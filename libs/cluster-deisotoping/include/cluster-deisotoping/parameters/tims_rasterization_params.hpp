#pragma once

#include <cluster-deisotoping/parameters/raster_split_params.hpp>

#include <cstdint>

namespace qarn::algorithm::cluster_deisotoping {

/// How ion-mobility clusters are rasterised, filtered, de-ghosted and split.
struct TimsRasterizationParams {
  /// Positions of the underlying raster per raster cell on each axis (at least 1).
  std::int32_t timsVoxelSzRt = 2;
  std::int32_t timsVoxelSzMob = 2;
  std::int32_t timsVoxelSzMz = 2;
  /// Box-filter sizes in raster cells (at least 1): the first pair and the m/z size for the m/z
  /// computation, the second pair for intensities.
  std::int32_t timsFilterSzRt = 3;
  std::int32_t timsFilterSzMob = 3;
  std::int32_t timsFilterSzMz = 2;
  std::int32_t timsFilterSzRt2 = 3;
  std::int32_t timsFilterSzMob2 = 3;
  /// Border areas below this fraction of the apex intensity are cut off.
  float timsCutoffFraction = 0.0f;
  /// Kernel size of the two-dimensional m/z filtering (at least 1).
  std::int32_t timsKSizeMz = 3;
  bool timsDeghosting = true;
  float timsDeghostingMultiplier = 1.0f;
  RasterSplitParams rasterSplit;
  bool rasterDbgTraceRequested = false;
  double rasterDbgTraceMz = 0.0;
  float rasterDbgTraceRt = 0.0f;
  float rasterDbgTraceMob = 0.0f;

  bool operator==(TimsRasterizationParams const&) const = default;
};

}  // namespace qarn::algorithm::cluster_deisotoping
