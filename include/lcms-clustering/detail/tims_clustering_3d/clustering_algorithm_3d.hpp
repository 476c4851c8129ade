#pragma once

#include <lcms-clustering/clustering_3d_param.hpp>
#include <lcms-clustering/detail/tims_clustering_3d/assign_to_aggregates.hpp>
#include <lcms-clustering/detail/tims_clustering_3d/bucket_container.hpp>
#include <lcms-clustering/detail/tims_clustering_3d/check_tuning.hpp>
#include <lcms-clustering/detail/tims_clustering_3d/clustering_3d_loop.hpp>
#include <lcms-clustering/detail/tims_clustering_3d/fast_exp.hpp>
#include <lcms-clustering/detail/tims_clustering_3d/hashes.hpp>
#include <lcms-clustering/detail/tims_clustering_3d/merge_clusters.hpp>
#include <lcms-clustering/detail/tims_clustering_3d/progress_reporter.hpp>

#include <mavo/nodes/i_algorithm_callback.hpp>
#include <qarn/logging/logger.hpp>
#include <qarn/logging/logger_stream.hpp>

#include <algorithm>
#include <chrono>
#include <memory>
#include <optional>
#include <vector>

namespace qarn::algorithm::timsclustering {

/// The iterative 3D clustering of one frame table into `out`: checks and logs the tuning values,
/// puts the peaks into buckets (releasing the frames when `inPtr` is given), finds Gaussian
/// clusters in generations, merges them into aggregates and assigns every peak to the strongest
/// claim; aggregates of at least `minClusterSize` peaks become rows. With allToOut every bucket
/// becomes one row instead. Hashes of input and result are logged at DEBUG.
template <class TIn, class TResult>
void clusteringAlgorithm3D(TIn const& in, TIn* inPtr, TResult& out, mavo::IAlgorithmCallback const* callback,
                           logging::Logger& logger, Clustering3DParam const& p, int minClusterSize) {
  using Clock = std::chrono::steady_clock;
  checkClustering3DParam(p);
  p.print(logger);
  bool const debug = logger.isEnabled(logging::Level::DEBUG);
  if (debug) logging::LoggerStream(logger, logging::Level::DEBUG) << ">>>>>>>>>>>> input hash: " << inputHash(in);
  auto const fastExp = std::make_unique<FastExp>(std::max(p.scaleSd, p.scaleSdWide));

  auto t0 = Clock::now();
  std::optional<BucketContainer> container;
  container.emplace(in, inPtr, ProgressReporter{callback, 0.0, 0.08}, p.buckSizeRt, p.buckSizeMob, p.buckSizeMz);
  if (debug) logging::LoggerStream(logger, logging::Level::DEBUG) << "time, bucketing: " << loop_detail::millisecondsSince(t0);
  if (container->droppedPoints > 0) {
    logging::LoggerStream(logger, logging::Level::WARN)
        << "TimsClustering3D: " << container->droppedPoints
        << " raw data peaks left out: their intensity or their scan's mobility is not a number";
  }
  logging::LoggerStream(logger, logging::Level::INFO) << "Input: " << container->numPoints << " raw data peaks";

  if (p.allToOut) {
    fakeClustering(*container, out);
    return;
  }
  t0 = Clock::now();
  std::vector<Cluster3D> clusters = clustering3d(*container, *fastExp, p, ProgressReporter{callback, 0.08, 0.73}, logger);
  if (debug) {
    logging::LoggerStream(logger, logging::Level::DEBUG) << "time, clustering: " << loop_detail::millisecondsSince(t0);
    logging::LoggerStream(logger, logging::Level::DEBUG) << "#clusters: " << clusters.size();
  }
  t0 = Clock::now();
  unsigned long const n = mergeClusters(clusters, *container, *fastExp, p, ProgressReporter{callback, 0.81, 0.13}, logger);
  if (debug) {
    logging::LoggerStream(logger, logging::Level::DEBUG) << "time, merge: " << loop_detail::millisecondsSince(t0);
    logging::LoggerStream(logger, logging::Level::DEBUG) << "#aggregates: " << n;
  }
  t0 = Clock::now();
  assignToAggregates(clusters, *container, *fastExp, n, out, minClusterSize, p, ProgressReporter{callback, 0.94, 0.06},
                     logger);
  if (debug) {
    logging::LoggerStream(logger, logging::Level::DEBUG) << "time, assign: " << loop_detail::millisecondsSince(t0);
    logging::LoggerStream(logger, logging::Level::DEBUG) << ">>>>>>>>>>>> result hash: " << resultHash(out);
  }
  logging::LoggerStream(logger, logging::Level::INFO) << "Output: " << out.size() << " clusters";
}

}  // namespace qarn::algorithm::timsclustering
