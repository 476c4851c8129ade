#pragma once

#include <lcms-clustering/clustering_3d_param.hpp>
#include <lcms-clustering/detail/tims_clustering_3d/bucket_container.hpp>
#include <lcms-clustering/detail/tims_clustering_3d/cluster_3d.hpp>
#include <lcms-clustering/detail/tims_clustering_3d/fast_exp.hpp>
#include <lcms-clustering/detail/tims_clustering_3d/progress_reporter.hpp>

#include <qarn/logging/logger.hpp>

#include <chrono>
#include <vector>

namespace qarn::algorithm::timsclustering {

namespace loop_detail {

/// Milliseconds from `start` to now.
double millisecondsSince(std::chrono::steady_clock::time_point start);

}  // namespace loop_detail

/// Finds the Gaussian clusters of the bucketed points in generations: each generation seeds
/// clusters at randomly sampled points (denser from generation to generation), drops seeds that
/// conflict with clusters present, then iterates sort, update, conflict resolution and the
/// retirement of converged clusters, which first stamp their claim on their points. Returns the
/// finished clusters in the order they finished, then the unfinished ones. The same input and
/// seed give the same result whether `parallel` is set or not.
std::vector<Cluster3D> clustering3d(BucketContainer& container, FastExp const& fastExp, Clustering3DParam const& p,
                                    ProgressReporter const& progress, logging::Logger& logger);

}  // namespace qarn::algorithm::timsclustering
