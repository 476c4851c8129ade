#pragma once

#include <cluster-deisotoping/isotp_pattern.hpp>

#include <boost/geometry/core/cs.hpp>
#include <boost/geometry/geometries/point.hpp>
#include <boost/geometry/index/rtree.hpp>
#include <boost/geometry/strategies/strategies.hpp>

#include <array>
#include <cstdint>
#include <utility>
#include <vector>

namespace qarn::algorithm::cluster_deisotoping {

struct PatternParameters;

/// What a pattern tree keeps of a measured pattern besides its intensity profile.
struct PatternMasses {
  /// The peak masses.
  std::vector<double> masses;
  /// Per peak: the offset range from the most intense peak among the similar patterns.
  std::vector<ClosedInterval<float>> intervals;
  /// Index of the most intense peak.
  std::int32_t maxPeakIndex = 0;

  bool operator==(PatternMasses const&) const = default;
};

/// The first six unit-norm intensities of a pattern, zero-padded.
using PatternPoint = boost::geometry::model::point<float, 6, boost::geometry::cs::cartesian>;
using PatternTreeValue = std::pair<PatternPoint, PatternMasses>;
/// The patterns of one m/z window, indexed by their intensity profiles for the nearest query.
/// Built by inserting one pattern at a time in ascending order of the first mass, with the
/// quadratic split: the shape, and with it the choice among equally near patterns, follows.
using PatternTree = boost::geometry::index::rtree<PatternTreeValue, boost::geometry::index::quadratic<16, 4>>;

/// One pattern tree per m/z window that holds a pattern, ascending by the window centre.
using PatternTreeList = std::vector<std::pair<double, PatternTree>>;
/// Per m/z window that holds a pattern, ascending by the window centre: entry d is the range of
/// exact distances between peaks d nominal mass units apart in the window's patterns (entry 0 is
/// [0, 0]); the vector ends before the first distance that no pattern shows.
using SearchIntervalList = std::vector<std::pair<double, std::vector<ClosedInterval<float>>>>;

/// The six coordinates of a point.
std::array<float, 6> coordinatesOf(PatternPoint const& point);
/// The point of the coordinates.
PatternPoint pointOf(std::array<float, 6> const& coordinates);

/// The tree list of `sorted` (ascending by first mass, every pattern with its intervals): windows
/// of width `mzRangesWindowSize` whose centres start at `mzRangesStart` and advance by
/// `mzRangesTreeStep`; a window [lower, upper) takes the patterns whose first mass lies in it.
/// Fails with a logic error, naming the field, for a window size or step that is not a positive
/// finite number, a start that is not finite, or a step too small to pass the patterns' masses
/// in a bounded number of windows.
PatternTreeList buildTrees6(std::vector<IsotpPattern> const& sorted, PatternParameters const& parameters);

/// The search-interval list of `sorted` over the windows of `buildTrees6`, advancing by
/// `mzRangesIntervalsStep`; fails as `buildTrees6` does.
SearchIntervalList calcIntervals(std::vector<IsotpPattern> const& sorted, PatternParameters const& parameters);

/// The index of the entry whose centre is nearest to `mass` in a list ascending by centre: a mass
/// exactly halfway between two centres goes to the lower one, a mass below the first centre to
/// the first entry and one above the last centre to the last. The list must not be empty.
template <class List>
std::size_t nearestWindow(List const& list, double mass) {
  std::size_t lo = 0;
  std::size_t hi = list.size();
  while (lo < hi) {  // first entry with centre >= mass
    std::size_t const mid = lo + (hi - lo) / 2;
    if (list[mid].first < mass) {
      lo = mid + 1;
    } else {
      hi = mid;
    }
  }
  if (lo == list.size()) return list.size() - 1;
  if (lo == 0) return 0;
  return (mass - list[lo - 1].first) > (list[lo].first - mass) ? lo : lo - 1;
}

}  // namespace qarn::algorithm::cluster_deisotoping
