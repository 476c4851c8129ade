/*
 * Helps to cut a cluster, renumber clusters and reduce peaks to a trace. makeClusterTraces sums
 * each run of peaks with equal retention time into one point, makeSubCluster copies a range of
 * peaks into a new cluster, and renumberInOrder makes ids ascend in list order.
 */
#include <lcms-clustering/detail/tims_cluster_tools.hpp>

#include <lcms-clustering/detail/throw_functions.hpp>
#include <qarn/logging/logger_stream.hpp>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace qarn::algorithm::timsclustering::tc_detail {

// Takes a half-open range: 2 and 5 copy peaks 2, 3 and 4, and equal bounds give an empty cluster.
// indEnd must not exceed the number of peaks.
TimsCluster makeSubCluster(TimsCluster const& source, std::size_t indBegin, std::size_t indEnd,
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
  // assign bypasses updateInsert, so the statistics and limits have to be rebuilt here.
  sub.recomputeStatistics();
  sub.parentId = source.id;
  return sub;
}

// Hands out the ids already in use again, in ascending order: lists with 7, 3 and 5 become 3, 5
// and 7. parentId values are not adjusted.
void renumberInOrder(std::vector<std::vector<TimsCluster>>& lists) {
  std::vector<std::int64_t> ids;
  for (auto const& list : lists)
    for (TimsCluster const& c : list) ids.push_back(c.id);
  if (std::is_sorted(ids.begin(), ids.end())) return;
  std::sort(ids.begin(), ids.end());
  std::size_t k = 0;
  for (auto& list : lists)
    for (TimsCluster& c : list) c.id = ids[k++];
}

void renumberInOrder(std::vector<TimsCluster>& list) {
  std::vector<std::int64_t> ids;
  ids.reserve(list.size());
  for (TimsCluster const& c : list) ids.push_back(c.id);
  if (std::is_sorted(ids.begin(), ids.end())) return;
  std::sort(ids.begin(), ids.end());
  for (std::size_t k = 0; k < list.size(); ++k) list[k].id = ids[k];
}

// Peaks of one indexRt must be adjacent. With indexRt 4, 4, 5 and intensities 10, 20, 5 the trace
// gets 30 and 5, and lastIndices 1 and 2. trace is appended to, so it must come in empty to stay
// in step with lastIndices.
void makeClusterTraces(std::vector<TimsCluster::TimsPeak> const& peaks, std::vector<TracePoint>& trace,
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
