#pragma once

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

/// The points DBSCAN works on: one row per peak of a cluster, its frame index in the RT column.
using DbscanPointTable = ClusterPeakType;

/// One row per peak, in the cluster's peak order: m/z, mobility, frame index and intensity.
DbscanPointTable makeFlatTable(TimsCluster const& c, logging::Logger& logger);

/// The sub-clusters of c by its labels (one per peak): group g becomes cluster g of `out`
/// (fresh ids in group order, parentId c's id), noise peaks are counted in `noisePeaks`. A
/// label list of another length is logged at ERROR and rejected with std::runtime_error.
void makeCluster(TimsCluster const& c, std::vector<int> const& labels, std::vector<TimsCluster>& out,
                 std::uint64_t& noisePeaks, logging::Logger& logger);

/// The DBSCAN labels of one cluster's peaks. With a known scan width `mobDbscanEps` counts scans
/// (converted at the cluster's mobility centroid), else it is taken in the peaks' mobility unit.
std::vector<int> dbscanLabels(TimsCluster const& c, TimsClusteringParameters const& p, logging::Logger& logger,
                              MobilityScanWidth const& scanWidth = {});

/// The DBSCAN labels of every cluster's peaks, found by parallel tasks of the calling task arena
/// (one cluster after the other while DEBUG is on for DBSCAN or TRACE for `logger`, so that the
/// lines keep their order).
std::vector<std::vector<int>> dbscanLabelsOf(std::vector<TimsCluster> const& clusters,
                                             TimsClusteringParameters const& p, logging::Logger& logger,
                                             MobilityScanWidth const& scanWidth = {});

/// DBSCAN segmentation of every cluster: list i of `out` (one per cluster, empty on entry)
/// receives the groups of cluster i; noise peaks are counted in `noisePeaks`. With dbscanEps not
/// 0 the points are standardised and every half-width is dbscanEps. The labels are found in
/// parallel (dbscanLabelsOf), the sub-clusters made in cluster order, so that their ids follow
/// that order.
void doDbscan(std::vector<TimsCluster> const& clusters, std::vector<std::vector<TimsCluster>>& out,
              TimsClusteringParameters const& p, std::uint64_t& noisePeaks, logging::Logger& logger,
              MobilityScanWidth const& scanWidth = {});

}  // namespace qarn::algorithm::timsclustering::tc_detail
