#pragma once

#include <lcms-clustering/clustering_3d_param.hpp>
#include <lcms-clustering/detail/tims_clustering_3d/bucket_container.hpp>
#include <lcms-clustering/detail/tims_clustering_3d/cluster_3d.hpp>
#include <lcms-clustering/detail/tims_clustering_3d/fast_exp.hpp>

#include <tbb/blocked_range.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <vector>

namespace qarn::algorithm::timsclustering {

/// One weighted-moment update of every cluster of an index range: new sums, mean, standard
/// deviations (clamped to their bounds), convergence state and scales. Writes only the clusters
/// of its range and reads the points, so disjoint ranges run in parallel without locks.
class UpdateClusterTask {
public:
  UpdateClusterTask(std::vector<Cluster3D>& clusters, BucketContainer const& container, FastExp const& fastExp,
                    Clustering3DParam const& param)
      : clusters_(&clusters), container_(&container), fastExp_(&fastExp), param_(&param) {}

  void operator()(tbb::blocked_range<std::size_t> const& range) const {
    for (std::size_t i = range.begin(); i != range.end(); ++i) update((*clusters_)[i]);
  }

  void update(Cluster3D& c) const;

private:
  /// sqrt(2 (E[x²] - m²)), 0 when the estimate is negative.
  static double spread(double meanSquare, double m);
  static double ratio(float a, float b);

  std::vector<Cluster3D>* clusters_;
  BucketContainer const* container_;
  FastExp const* fastExp_;
  Clustering3DParam const* param_;
};

}  // namespace qarn::algorithm::timsclustering
