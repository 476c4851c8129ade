#pragma once

#include <cluster-deisotoping/parameters/string_split_params.hpp>
#include <cluster-deisotoping/parameters/tims_rasterization_params.hpp>

#include <string>

namespace qarn::mavo {
class IParameterSet;
}

namespace qarn::algorithm::cluster_deisotoping {

/// How the deisotoping input is built from the clusters: raster or string clusters, their
/// rasterisation, filtering, de-ghosting, splitting and smoothing, and whether that work runs
/// in parallel. LC-MS nodes use six keys; ion-mobility nodes add the twenty-five keys of the
/// raster and string representation of ion-mobility clusters.
struct ClusterProcessingParams {
  bool timsRasterClusters = true;
  TimsRasterizationParams rasterization;
  bool timsStringCentroid = true;
  StringSplitParams stringSplit;
  /// Gaussian sigmas of the trace smoothing; 0 means none.
  float smoothTraceSigma = 0.0f;
  float smoothTraceSigmaMz = 0.0f;
  bool parallelClusterProcessing = true;

  ClusterProcessingParams() = default;

  /// Declares the keys (no key required, none constrained): the twenty-five ion-mobility keys
  /// first and only with `ionMobility`, then the six keys of every node.
  static void getDef(qarn::mavo::IParameterSet& definition, bool ionMobility);

  /// Reads the declared keys back in the same order (without `ionMobility` the ion-mobility
  /// fields keep their values). Refuses, naming the key, voxel, filter and kernel sizes below 1
  /// and negative minimum cluster sizes, which would make the raster and splitting loops run
  /// without end or allocate without bound.
  void set(qarn::mavo::IParameterSet const& parameters, bool ionMobility);

  /// "deisotoping cluster processing parameters: { timsRasterClusters: 1, ... }", every field.
  std::string toString() const;

  bool operator==(ClusterProcessingParams const&) const = default;
};

}  // namespace qarn::algorithm::cluster_deisotoping
