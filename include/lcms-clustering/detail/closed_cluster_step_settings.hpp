#pragma once

#include <lcms-clustering/detail/elution_valley_split.hpp>
#include <lcms-clustering/detail/mz_population_split.hpp>
#include <lcms-clustering/detail/mz_width_split.hpp>
#include <lcms-clustering/tims_clustering_parameters.hpp>

#include <algorithm>
#include <cstddef>

namespace qarn::algorithm::timsclustering::tc_detail {

// The settings of the steps that split or merge the closed clusters of a batch, from the
// clustering's parameters.

/// The settings of the split of clusters that hold two m/z populations; a piece holds at least
/// minClusterSize peaks, as every cluster that the table hands over does.
MzPopulationSplit mzSplitSettings(TimsClusteringParameters const& p);

/// The settings of the merge of the two halves of one ion: the centroid window of the
/// clustering, and the split's test of one m/z population.
HalvesMerge halvesMergeSettings(TimsClusteringParameters const& p);

/// The settings of the split of clusters at an elution valley; a piece holds at least
/// minClusterSize peaks.
ElutionValleySplit elutionSplitSettings(TimsClusteringParameters const& p);

/// The settings of the split of clusters wider in m/z than one ion; a piece holds at least
/// minClusterSize peaks.
MzWidthSplit mzWidthSplitSettings(TimsClusteringParameters const& p);

}  // namespace qarn::algorithm::timsclustering::tc_detail
