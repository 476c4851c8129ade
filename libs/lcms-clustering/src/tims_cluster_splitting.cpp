/*
 * Cuts clusters along retention time where minmax_split finds split points in their elution
 * profile. makeClusterTraces first sums the peaks into trace points, the splits are found on that
 * trace, and lastIndices leads back to positions in the peaks. doSplitting runs this for each
 * cluster in turn and collects the pieces in out[i]. When p.calculateSplitDelta is set,
 * p.minMaxSplitDelta is first overwritten with one value derived from all the clusters, and every
 * split then uses it.
 */
#include <lcms-clustering/detail/tims_cluster_splitting.hpp>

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

// An empty cluster has no front peak to read, so it yields 0.0; the callers here use the value for
// log messages only.
double firstPeakMz(TimsCluster const& c) { return c.peaks.empty() ? 0.0 : c.peaks.front().mz; }

void splittingMinMax(TimsCluster const& c, std::vector<TimsCluster>& out, TimsClusteringParameters const& p,
                     logging::Logger& logger) {
  bool const tracing = logger.isEnabled(logging::Level::TRACE);
  if (tracing) logging::LoggerStream(logger, logging::Level::TRACE) << "splittingMinMax for cluster " << c.toString();
  std::vector<TracePoint> trace;
  std::vector<std::size_t> lastIndices;
  makeClusterTraces(c.peaks, trace, lastIndices, logger);
  // The elution profile: the summed intensity of each trace point.
  std::vector<double> profile(trace.size());
  for (std::size_t i = 0; i < trace.size(); ++i) profile[i] = trace[i].intensity;
  std::vector<std::size_t> splits;
  minmax_split(profile, p.minMaxSplitFactor, p.minMaxSplitDelta,
               static_cast<std::size_t>(static_cast<std::int64_t>(p.minClusterSizeSplitting)), splits);
  if (tracing)
    logging::LoggerStream(logger, logging::Level::TRACE)
        << "splittingMinMax: Cluster at mz " << firstPeakMz(c) << " has " << splits.size() << " split_points";
  if (splits.empty()) {
    // The copy draws a new id and keeps the parentId of c, whereas a piece from makeSubCluster
    // gets the id of c as its parentId.
    out.push_back(TimsCluster(c));
    return;
  }
  std::size_t start = 0;
  for (std::size_t const h : splits) {
    // h counts trace points and lastIndices has one entry for each, so this check guards the
    // lookup below.
    if (h >= trace.size()) {
      logging::LoggerStream(logger, logging::Level::ERROR)
          << "TimsClustering::doSplitting(): nextIndex out of range: nextIndex=" << h;
      throwRuntime("TimsClustering::doSplitting(): nextIndex out of range");
    }
    std::size_t const end = lastIndices[h];
    out.push_back(makeSubCluster(c, start, end, logger));
    // The next piece begins where this one ended, so no peak lands in two pieces.
    start = end;
  }
  std::size_t const n = c.peaks.size();
  // What follows the last split is dropped unless both minimums are met. The + 1 counts both ends:
  // from 5 to 9 is a length of 5.
  if (static_cast<std::int64_t>(n - start) >= static_cast<std::int64_t>(p.minClusterSize) &&
      c.rtMax - c.rtMin + 1 >= static_cast<double>(p.minClusterLength))
    out.push_back(makeSubCluster(c, start, n, logger));
}

void calculateSplitDelta(std::vector<TimsCluster> const& clusters, TimsClusteringParameters& p,
                         logging::Logger& logger) {
  if (logger.isEnabled(logging::Level::DEBUG))
    logging::LoggerStream(logger, logging::Level::DEBUG) << "Calculating split delta...";
  bool const tracing = logger.isEnabled(logging::Level::TRACE);
  std::vector<std::vector<double>> profiles;
  profiles.reserve(clusters.size());
  std::vector<TracePoint> trace;
  std::vector<std::size_t> lastIndices;
  for (TimsCluster const& c : clusters) {
    if (tracing) logging::LoggerStream(logger, logging::Level::TRACE) << "next cluster ";
    // makeClusterTraces appends to trace and clears only lastIndices, so without this the points
    // of the previous cluster would end up in the next profile.
    trace.clear();
    makeClusterTraces(c.peaks, trace, lastIndices, logger);
    std::vector<double>& profile = profiles.emplace_back();
    profile.reserve(trace.size());
    for (auto const& t : trace) profile.push_back(t.intensity);
  }
  double const s = calcNoiseModelParam(profiles);
  p.minMaxSplitDelta = splitDeltaFromNoiseModel(s, p.minMaxSplitDeltaFactor, p.minMaxSplitFactor);
}

// out must already hold a list for each input cluster.
void doSplitting(std::vector<TimsCluster> const& clusters, std::vector<std::vector<TimsCluster>>& out,
                 TimsClusteringParameters& p, logging::Logger& logger) {
  logging::LoggerStream(logger, logging::Level::INFO) << "Start cluster min max splitting.";
  bool const tracing = logger.isEnabled(logging::Level::TRACE);
  if (p.calculateSplitDelta) calculateSplitDelta(clusters, p, logger);
  for (std::size_t i = 0; i < clusters.size(); ++i) {
    if (tracing)
      logging::LoggerStream(logger, logging::Level::TRACE)
          << "do splitting for cluster mz: " << firstPeakMz(clusters[i]);
    splittingMinMax(clusters[i], out[i], p, logger);
  }
  if (tracing) {
    std::size_t total = 0;
    for (auto const& list : out) total += list.size();
    logging::LoggerStream(logger, logging::Level::TRACE) << "number of clusters: " << clusters.size();
    logging::LoggerStream(logger, logging::Level::TRACE) << "total number of clusters including sub clusters: " << total;
  }
}

}  // namespace qarn::algorithm::timsclustering::tc_detail
