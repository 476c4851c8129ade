#pragma once

#include <lcms-cluster-splitting/minmax-cluster-splitting.hpp>
#include <lcms-clustering/detail/throw_functions.hpp>
#include <lcms-clustering/detail/tims_cluster.hpp>
#include <lcms-clustering/detail/tims_cluster_tools.hpp>
#include <lcms-clustering/tims_clustering_parameters.hpp>

#include <qarn/logging/logger.hpp>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace qarn::algorithm::timsclustering::tc_detail {

double firstPeakMz(TimsCluster const& c);

/// Cuts one cluster at the deep valleys of its elution profile (the summed intensity of each of
/// its frames): the cut of a split at trace point h lies before the last peak of that frame.
/// The pieces before the last go to `out` as they are; the rest only when it holds at least
/// minClusterSize peaks and the cluster spans at least minClusterLength frames. Without a
/// valley `out` receives a copy of the cluster (a new id).
void splittingMinMax(TimsCluster const& c, std::vector<TimsCluster>& out, TimsClusteringParameters const& p,
                     logging::Logger& logger);

/// Derives the valley difference threshold minMaxSplitDelta from the noise of the elution
/// profiles of all clusters (2 f^2 s^2 (F + 1) / (F - 1), s the noise-model estimate) and keeps
/// it in `p`.
void calculateSplitDelta(std::vector<TimsCluster> const& clusters, TimsClusteringParameters& p,
                         logging::Logger& logger);

/// Splits every cluster (list i of `out`, empty on entry, receives what cluster i becomes).
/// With calculateSplitDelta the threshold minMaxSplitDelta is first derived from the noise of
/// all clusters' profiles and kept in `p`.
void doSplitting(std::vector<TimsCluster> const& clusters, std::vector<std::vector<TimsCluster>>& out,
                 TimsClusteringParameters& p, logging::Logger& logger);

}  // namespace qarn::algorithm::timsclustering::tc_detail
