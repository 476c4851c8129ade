/*
 * Breaks each cluster into density-based groups with DBSCAN. doDbscan first has dbscanLabelsOf
 * label the peaks of every cluster, perhaps in parallel, and then lets makeCluster turn the labels
 * into new clusters, one input at a time. As only the second stage creates clusters and counts
 * noise, noisePeaks and the order of the new clusters do not depend on thread timing. Labels and
 * peaks are matched by position throughout.
 */
#include <lcms-clustering/detail/tims_cluster_segmentation.hpp>

#include <lcms-cluster-splitting/dbscan_clustering.hpp>
#include <lcms-clustering/detail/mobility_scan_width.hpp>
#include <lcms-clustering/detail/throw_functions.hpp>
#include <lcms-clustering/detail/tims_cluster.hpp>
#include <lcms-clustering/tims_clustering_parameters.hpp>
#include <lcms-clustering/tims_clustering_result.hpp>

#include <qarn/logging/logger.hpp>

#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace qarn::algorithm::timsclustering::tc_detail {

// Row k of the table is peak k, which is what lets a label be traced back to its peak. Only m/z
// stays double; the other three columns are narrowed to float.
DbscanPointTable makeFlatTable(TimsCluster const& c, logging::Logger& logger) {
  if (logger.isEnabled(logging::Level::TRACE))
    logging::LoggerStream(logger, logging::Level::TRACE)
        << "TimsClustering::makeFlatTable for " << c.peaks.size() << " clusters";
  std::size_t const n = c.peaks.size();
  std::vector<double> mz(n);
  std::vector<float> mobility(n);
  std::vector<float> rt(n);
  std::vector<float> intensity(n);
  for (std::size_t k = 0; k < n; ++k) {
    auto const& p = c.peaks[k];
    mz[k] = p.mz;
    mobility[k] = static_cast<float>(p.mobility);
    rt[k] = static_cast<float>(p.indexRt);
    intensity[k] = static_cast<float>(p.intensity);
  }
  return DbscanPointTable(std::move(mz), std::move(mobility), std::move(rt), std::move(intensity));
}

// Appends one cluster per label from 0 to the largest; negative labels are noise and only counted.
// Labels 0, -1, 1, 0 give two clusters, the first with peaks 0 and 3, the second with peak 2, and
// raise noisePeaks by 1.
void makeCluster(TimsCluster const& c, std::vector<int> const& labels, std::vector<TimsCluster>& out,
                 std::uint64_t& noisePeaks, logging::Logger& logger) {
  if (labels.size() != c.peaks.size()) {
    logging::LoggerStream(logger, logging::Level::ERROR)
        << "TimsClustering::makeCluster(): cc.size() != vLabels.size(), cc.size()=" << c.peaks.size()
        << ", vLabels.size()=" << labels.size();
    throwRuntime("TimsClustering::makeCluster(): cc.size() != vLabels.size()");
  }
  // Starting at -1 gives zero groups when there are no peaks or all are noise.
  int largest = -1;
  for (int const l : labels) largest = std::max(largest, l);
  std::size_t const groups = static_cast<std::size_t>(largest + 1);
  out.reserve(out.size() + groups);
  std::size_t const first = out.size();
  for (std::size_t g = 0; g < groups; ++g) {
    out.emplace_back();
    // The limits must be empty ranges before the first updateInsert, the same order as in
    // recomputeStatistics.
    out.back().resetLimits(TimsCluster::Mobility);
    out.back().resetLimits(TimsCluster::MZ);
    out.back().resetLimits(TimsCluster::RT);
  }
  for (std::size_t k = 0; k < labels.size(); ++k) {
    if (labels[k] < 0) {
      ++noisePeaks;
      continue;
    }
    TimsCluster& sub = out[first + static_cast<std::size_t>(labels[k])];
    sub.peaks.push_back(c.peaks[k]);
    sub.updateInsert(c.peaks[k]);
  }
  for (std::size_t g = first; g < out.size(); ++g) out[g].parentId = c.id;
}

std::vector<int> dbscanLabels(TimsCluster const& c, TimsClusteringParameters const& p, logging::Logger& logger,
                              MobilityScanWidth const& scanWidth) {
  DbscanPointTable table = makeFlatTable(c, logger);
  dbscan::DbscanClustering<DbscanPointTable> dbscan;
  // A nonzero dbscanEps serves all dimensions; with zero, each has its own value. The one for
  // mobility is then scaled by the scan width at the cluster's centroid: 3 with a width of 0.002
  // gives 0.006.
  bool const normalized = p.dbscanEps != 0;
  double const minSize = static_cast<double>(p.dbscanMinSize);
  if (normalized)
    dbscan.setParameters(p.dbscanEps, p.dbscanEps, p.dbscanEps, p.dbscanEps, minSize);
  else
    dbscan.setParameters(p.dbscanEps, p.mzDbscanEps, p.mobDbscanEps * scanWidth.at(c.getCentroid(TimsCluster::Mobility)),
                         p.rtDbscanEps, minSize);
  dbscan.fit(table, normalized, p.useIntensities);
  if (logger.isEnabled(logging::Level::TRACE)) logging::LoggerStream(logger, logging::Level::TRACE) << "Fit finished";
  return dbscan.getLabels();
}

std::vector<std::vector<int>> dbscanLabelsOf(std::vector<TimsCluster> const& clusters,
                                             TimsClusteringParameters const& p, logging::Logger& logger,
                                             MobilityScanWidth const& scanWidth) {
  std::size_t const n = clusters.size();
  std::vector<std::vector<int>> labels(n);
  // At these log levels the clusters run one by one, so messages of different clusters do not mix.
  bool const serial = logger.isEnabled(logging::Level::TRACE) ||
                      dbscan::DbscanClustering<DbscanPointTable>::logger().isEnabled(logging::Level::DEBUG);
  if (serial || n < 2) {
    for (std::size_t i = 0; i < n; ++i) labels[i] = dbscanLabels(clusters[i], p, logger, scanWidth);
  } else {
    // Each task writes only its own entries of labels, which already has its full size, so no lock
    // is needed.
    tbb::parallel_for(tbb::blocked_range<std::size_t>(0, n), [&](tbb::blocked_range<std::size_t> const& range) {
      for (std::size_t i = range.begin(); i != range.end(); ++i)
        labels[i] = dbscanLabels(clusters[i], p, logger, scanWidth);
    });
  }
  return labels;
}

// out must already hold at least one list per input cluster.
void doDbscan(std::vector<TimsCluster> const& clusters, std::vector<std::vector<TimsCluster>>& out,
              TimsClusteringParameters const& p, std::uint64_t& noisePeaks, logging::Logger& logger,
              MobilityScanWidth const& scanWidth) {
  logging::LoggerStream(logger, logging::Level::INFO) << "Starting Dbscan segmentation";
  std::vector<std::vector<int>> labels = dbscanLabelsOf(clusters, p, logger, scanWidth);
  for (std::size_t i = 0; i < clusters.size(); ++i) {
    makeCluster(clusters[i], labels[i], out[i], noisePeaks, logger);
    // Swapping with an empty vector frees the labels at once; clear would keep the memory.
    std::vector<int>().swap(labels[i]);
  }
}

}  // namespace qarn::algorithm::timsclustering::tc_detail
