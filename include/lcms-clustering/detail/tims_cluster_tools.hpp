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
TimsCluster makeSubCluster(TimsCluster const& source, std::size_t indBegin, std::size_t indEnd,
                           logging::Logger& logger);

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
void renumberInOrder(std::vector<std::vector<TimsCluster>>& lists);

/// The same for one list.
void renumberInOrder(std::vector<TimsCluster>& list);

/// Appends the retention-time trace of `peaks` to `trace`: one point per run of neighbouring
/// peaks with equal indexRt, holding that indexRt, mobility 0, the m/z of the run's first peak
/// and the summed intensity. `lastIndices` is replaced by the position of each run's last peak.
void makeClusterTraces(std::vector<TimsCluster::TimsPeak> const& peaks, std::vector<TracePoint>& trace,
                       std::vector<std::size_t>& lastIndices, logging::Logger& logger);

}  // namespace qarn::algorithm::timsclustering::tc_detail
