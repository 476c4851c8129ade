#pragma once

#include <lcms-clustering/clustering_3d_param.hpp>
#include <lcms-clustering/detail/tims_clustering_3d/bucket_container.hpp>
#include <lcms-clustering/detail/tims_clustering_3d/cluster_3d.hpp>
#include <lcms-clustering/detail/tims_clustering_3d/fast_exp.hpp>
#include <lcms-clustering/detail/tims_clustering_3d/gaussian_3d.hpp>

#include <map>
#include <vector>

namespace qarn::algorithm::timsclustering {

/// A group of merged clusters with its own Gaussian (the base; at first its first cluster's), its
/// quality (explained intensity over the largest one-sided residual), its box and how far it
/// reaches out for merge partners.
struct ClusterAggregate : Gaussian3D {
  using OrderIndex = std::multimap<float, ClusterAggregate*>;

  bool isValid = false;
  float sumg = 0;
  float sumgy = 0;
  float scale1 = 0;
  float lastQualitySumgy = 0;
  float quality = 0;
  Rect3D boundingBox;
  float maxDeltaRt = 0;
  float maxDeltaMob = 0;
  float maxDeltaMz = 0;
  std::vector<unsigned long> clusterIds;
  /// The aggregate's entry in the merge order (set by the merge); once the aggregate is
  /// absorbed into another the entry is gone and `absorbed` is set.
  OrderIndex::iterator mergeHandle{};
  bool absorbed = false;

  ClusterAggregate(Cluster3D const& c, BucketContainer const& container, FastExp const& fastExp,
                   Clustering3DParam const& param);

  /// Box (aggregateScale1 standard deviations), merge reach (the deviations times
  /// min(maxDeltaFactor, aggregateScale2 / sumg)) and scale1, from the current Gaussian.
  void updateDerived(Clustering3DParam const& param);

  /// Recomputes sumg and quality over the points inside the quality window (strictly within
  /// min(qualityScaleMax, qualityScale2 / sumg + qualityScale1) standard deviations).
  void _updateQualityStats(BucketContainer const& container, FastExp const& fastExp, Clustering3DParam const& param);
};

}  // namespace qarn::algorithm::timsclustering
