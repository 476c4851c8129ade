#pragma once

#include <lcms-clustering/clustering_3d_param.hpp>
#include <lcms-clustering/detail/tims_clustering_3d/bucket_container.hpp>
#include <lcms-clustering/detail/tims_clustering_3d/cluster_3d.hpp>
#include <lcms-clustering/detail/tims_clustering_3d/fast_exp.hpp>

#include <tbb/blocked_range.h>

#include <cstddef>
#include <unordered_map>
#include <vector>

namespace qarn::algorithm::timsclustering {

/// Bucket key to the clusters whose window covers the bucket.
using ClusterIndex = std::unordered_map<unsigned long, std::vector<Cluster3D const*>, IdHash>;

/// Gives every point of a range of buckets the aggregate of the cluster with the strongest
/// claim (scale1 times the weight, within scaleSdWide standard deviations); on equal claims the
/// cluster listed first keeps the point. Writes only the buckets of its range.
class AssignmentTask {
public:
  AssignmentTask(BucketContainer& container, ClusterIndex const& index, Clustering3DParam const& param,
                 FastExp const& fastExp)
      : container_(&container), index_(&index), param_(&param), fastExp_(&fastExp) {}

  void operator()(tbb::blocked_range<std::size_t> const& range) const {
    for (std::size_t i = range.begin(); i != range.end(); ++i) assign(container_->buckets[i]);
  }

  void assign(Bucket& b) const;

private:
  BucketContainer* container_;
  ClusterIndex const* index_;
  Clustering3DParam const* param_;
  FastExp const* fastExp_;
};

}  // namespace qarn::algorithm::timsclustering
