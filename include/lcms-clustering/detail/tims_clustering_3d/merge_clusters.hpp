#pragma once

#include <lcms-clustering/clustering_3d_param.hpp>
#include <lcms-clustering/detail/tims_clustering_3d/bucket_container.hpp>
#include <lcms-clustering/detail/tims_clustering_3d/cluster_3d.hpp>
#include <lcms-clustering/detail/tims_clustering_3d/fast_exp.hpp>
#include <lcms-clustering/detail/tims_clustering_3d/progress_reporter.hpp>

#include <qarn/logging/logger.hpp>

#include <vector>

namespace qarn::algorithm::timsclustering {

/// Groups the clusters into aggregates: each aggregate, from the weakest (smallest sumgy)
/// upwards, is absorbed into its best-scoring neighbour within reach (a valid aggregate only
/// into a weaker invalid one). The aggregates left are numbered by ascending final sumgy, every
/// cluster's aggregateIndex is set and their number returned. On return the clusters are sorted
/// by sortClustersLowMzFirst. Clusters with repeated ids can be left without an aggregate:
/// std::logic_error "aggregate index not set".
unsigned long mergeClusters(std::vector<Cluster3D>& clusters, BucketContainer const& container,
                            FastExp const& fastExp, Clustering3DParam const& param,
                            ProgressReporter const& progress, logging::Logger& logger);

}  // namespace qarn::algorithm::timsclustering
