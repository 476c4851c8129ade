#pragma once

#include <cluster-deisotoping/memory/memory_allocator.hpp>
#include <cluster-deisotoping/records/isotope_cluster_for_auto_msms.hpp>

#include <datastructures/closed_interval.hpp>

#include <cstdint>
#include <memory>
#include <vector>

namespace qarn::logging {
class Logger;
}

namespace qarn::algorithm::cluster_deisotoping {

/// The candidates (isotope clusters in the isolation window of an auto-MS/MS precursor, which
/// has no mobility window) that the precursor belongs to, as indices in increasing order.
///
/// No candidate gives none, one candidate is selected unchecked, two with disjoint mobility
/// intervals are both selected. Otherwise the members inside the isolation window that cover the
/// retention time (cells open below) give one combined mobilogram at that retention time, the
/// largest single-member intensity per mobility cell; a candidate's intensity is the largest sum
/// of one of its members over the candidate's mobility interval (the cell of the upper bound
/// included). A candidate is selected when its intensity is at least `minFraction` of the
/// mobilogram's sum over the candidate's mobility interval (here without the cell of the upper
/// bound); a positive intensity over a sum of 0 is selected, an intensity of 0 over 0 is not.
///
/// Null members (clusters that are not raster clusters) are skipped; when no candidate has a
/// raster member, nothing is selected. The mobilogram's buffer is borrowed from `allocator` and
/// returned before the call ends, also when it fails. With `traced`, the decision goes to the
/// logger at TRACE.
///
/// Logic errors: "wrong image type in getIntensIntType" for a member whose intensity image is not
/// 16-bit, "bad mobility index" and "bad mobility index [2]" for summing ranges that end before
/// they begin or beyond the image or the mobilogram.
std::vector<std::uint64_t> selectAutoMsms(std::vector<IsotopeClusterForAutoMsms> const& candidates,
                                          ClosedInterval<double> const& isolationWindow, float rt, float minFraction,
                                          std::shared_ptr<MemoryAllocator> const& allocator,
                                          qarn::logging::Logger& logger, bool traced);

}  // namespace qarn::algorithm::cluster_deisotoping
