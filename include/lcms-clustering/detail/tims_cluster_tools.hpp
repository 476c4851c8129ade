#pragma once

#include <lcms-clustering/detail/throw_functions.hpp>
#include <lcms-clustering/detail/tims_cluster.hpp>

#include <qarn/logging/logger.hpp>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

namespace qarn::algorithm::timsclustering::tc_detail {

/// "TimsPeak: { IndexRT=.., mobility=.., mz=.., I=..}" with six significant digits.
template <class Peak>
std::string peakToString(Peak const& p) {
  std::ostringstream os;
  os << "TimsPeak: { IndexRT=" << p.indexRt << ", mobility=" << p.mobility << ", mz=" << p.mz << ", I=" << p.intensity
     << "}";
  return os.str();
}

/// A new cluster (fresh id, parentId = the source's id) of the source's peaks
/// [indBegin, indEnd), accumulated from reset limits. The caller keeps indEnd within the peaks;
/// indEnd < indBegin is logged at ERROR and rejected with std::runtime_error.
inline TimsCluster makeSubCluster(TimsCluster const& source, std::size_t indBegin, std::size_t indEnd,
                                  logging::Logger& logger) {
  if (logger.isEnabled(logging::Level::TRACE)) {
    logging::LoggerStream(logger, logging::Level::TRACE) << "TimsClustering::makeSubCluster()";
    logging::LoggerStream(logger, logging::Level::TRACE) << "ind_begin: " << indBegin;
    logging::LoggerStream(logger, logging::Level::TRACE) << "ind_end: " << indEnd;
  }
  if (indEnd < indBegin) {
    logging::LoggerStream(logger, logging::Level::ERROR)
        << "TimsClustering::makeSubCluster(): expected ind_end >= ind_begin (" << indEnd << ">=" << indBegin << ")";
    throwRuntime("TimsClustering::makeSubCluster(): expected ind_end >= ind_begin");
  }
  TimsCluster sub;
  sub.peaks.assign(source.peaks.begin() + static_cast<std::ptrdiff_t>(indBegin),
                   source.peaks.begin() + static_cast<std::ptrdiff_t>(indEnd));
  sub.recomputeStatistics();
  sub.parentId = source.id;
  return sub;
}

/// One point of a cluster's retention-time trace: the summed intensity of its peaks in one frame,
/// in double precision (a sum of single-precision peak intensities is not one of them).
struct TracePoint {
  std::uint64_t indexRt = 0;
  double mobility = 0.0;
  double mz = 0.0;
  double intensity = 0.0;

  bool operator==(TracePoint const&) const = default;
};

/// Hands the ids of all clusters of `lists` out again in list order (list by list, each in its
/// order), smallest first. Clusters made on parallel tasks draw their ids from the process-wide
/// counter in the order the tasks run; the same ids in list order are those that making them one
/// after the other would have drawn.
inline void renumberInOrder(std::vector<std::vector<TimsCluster>>& lists) {
  std::vector<std::int64_t> ids;
  for (auto const& list : lists)
    for (TimsCluster const& c : list) ids.push_back(c.id);
  if (std::is_sorted(ids.begin(), ids.end())) return;
  std::sort(ids.begin(), ids.end());
  std::size_t k = 0;
  for (auto& list : lists)
    for (TimsCluster& c : list) c.id = ids[k++];
}

/// The same for one list.
inline void renumberInOrder(std::vector<TimsCluster>& list) {
  std::vector<std::int64_t> ids;
  ids.reserve(list.size());
  for (TimsCluster const& c : list) ids.push_back(c.id);
  if (std::is_sorted(ids.begin(), ids.end())) return;
  std::sort(ids.begin(), ids.end());
  for (std::size_t k = 0; k < list.size(); ++k) list[k].id = ids[k];
}

/// Appends the retention-time trace of `peaks` to `trace`: one point per run of neighbouring
/// peaks with equal indexRt, holding that indexRt, mobility 0, the m/z of the run's first peak
/// and the summed intensity. `lastIndices` is replaced by the position of each run's last peak.
inline void makeClusterTraces(std::vector<TimsCluster::TimsPeak> const& peaks, std::vector<TracePoint>& trace,
                              std::vector<std::size_t>& lastIndices, logging::Logger& logger) {
  lastIndices.clear();
  if (peaks.empty()) return;
  bool const tracing = logger.isEnabled(logging::Level::TRACE);
  for (std::size_t i = 0; i < peaks.size(); ++i) {
    auto const& p = peaks[i];
    if (tracing) logging::LoggerStream(logger, logging::Level::TRACE) << peakToString(p);
    if (i == 0 || p.indexRt != peaks[i - 1].indexRt) {
      trace.push_back(TracePoint{p.indexRt, 0.0, p.mz, p.intensity});
      lastIndices.push_back(i);
    } else {
      trace.back().intensity += p.intensity;
      lastIndices.back() = i;
    }
  }
}

}  // namespace qarn::algorithm::timsclustering::tc_detail
