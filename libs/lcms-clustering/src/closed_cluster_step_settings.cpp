#include <lcms-clustering/detail/closed_cluster_step_settings.hpp>

#include <lcms-clustering/detail/elution_valley_split.hpp>
#include <lcms-clustering/detail/mz_population_split.hpp>
#include <lcms-clustering/detail/mz_width_split.hpp>
#include <lcms-clustering/tims_clustering_parameters.hpp>

#include <algorithm>
#include <cstddef>

namespace qarn::algorithm::timsclustering::tc_detail {

MzPopulationSplit mzSplitSettings(TimsClusteringParameters const& p) {
  MzPopulationSplit s;
  s.separation = p.mzSplitSeparation;
  s.minDistance = p.mzSplitMinDistance;
  s.minShare = p.mzSplitMinShare;
  s.profileSeparation = p.mzSplitProfileSeparation;
  s.profileShift = p.mzSplitProfileShift;
  s.farSeparation = p.mzSplitFarSeparation;
  s.farMinShare = p.mzSplitFarMinShare;
  s.minPeaks = static_cast<std::size_t>(std::max(1, p.minClusterSize));
  return s;
}

HalvesMerge halvesMergeSettings(TimsClusteringParameters const& p) {
  HalvesMerge m;
  m.profileMatch = p.halvesProfileMatch;
  m.widthReach = p.halvesMzWidthReach;
  m.mzWindow = p.mzTolerance;
  m.relative = p.mzToleranceInPpm;
  return m;
}

ElutionValleySplit elutionSplitSettings(TimsClusteringParameters const& p) {
  ElutionValleySplit s;
  s.separation = p.elutionSplitSeparation;
  s.minDistance = p.elutionSplitMinDistance;
  s.valleyRatio = p.elutionSplitValleyRatio;
  s.minShare = p.elutionSplitMinShare;
  s.minPeaks = static_cast<std::size_t>(std::max(1, p.minClusterSize));
  return s;
}

MzWidthSplit mzWidthSplitSettings(TimsClusteringParameters const& p) {
  MzWidthSplit s;
  s.widthFactor = p.mzWidthSplitFactor;
  s.minSeparation = p.mzWidthSplitMinSeparation;
  s.minShare = p.mzWidthSplitMinShare;
  s.misfitRatio = p.mzWidthSplitMisfitRatio;
  s.profileShift = p.mzWidthSplitProfileShift;
  s.minPeaks = static_cast<std::size_t>(std::max(0, p.mzWidthSplitMinPeaks));
  s.minClusters = static_cast<std::size_t>(std::max(1, p.mzWidthSplitMinClusters));
  s.minPiecePeaks = static_cast<std::size_t>(std::max(1, p.minClusterSize));
  return s;
}

}  // namespace qarn::algorithm::timsclustering::tc_detail
