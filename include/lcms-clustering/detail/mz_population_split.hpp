#pragma once

#include <lcms-clustering/detail/mz_population_cut.hpp>
#include <lcms-clustering/detail/tims_cluster.hpp>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <limits>
#include <optional>
#include <vector>

namespace qarn::algorithm::timsclustering::tc_detail {

/// Cuts `peaks` in two where find(part) gives a cut position (an empty optional: no cut), the
/// peaks p with upper(p, position) going to the second side, and each side again the same way;
/// appends the parts that are not cut further to `parts` (first sides first, peaks in their
/// order). Returns false, leaving `parts` as it was, when the peaks are not cut. The cuts are
/// taken from a stack rather than by recursion, so that a cluster cut many times over (hostile
/// intensities, or no share bound) cannot exhaust a thread's stack.
template <class Find, class Upper>
bool cutRepeatedly(std::vector<TimsCluster::TimsPeak> const& peaks, Find const& find, Upper const& upper,
                   std::vector<std::vector<TimsCluster::TimsPeak>>& parts) {
  using Peaks = std::vector<TimsCluster::TimsPeak>;
  // The two sides of a cut, the first one on top: the parts come out in side order.
  std::vector<Peaks> pending;
  auto const cutInTwo = [&](Peaks const& whole, auto at) {
    auto const second = [&](TimsCluster::TimsPeak const& p) { return upper(p, at); };
    std::size_t const above = static_cast<std::size_t>(std::count_if(whole.begin(), whole.end(), second));
    Peaks lower;
    Peaks higher;
    lower.reserve(whole.size() - above);
    higher.reserve(above);
    for (auto const& p : whole) (second(p) ? higher : lower).push_back(p);
    pending.push_back(std::move(higher));
    pending.push_back(std::move(lower));
  };
  auto const first = find(peaks);
  if (!first) return false;
  cutInTwo(peaks, *first);
  while (!pending.empty()) {
    Peaks part = std::move(pending.back());
    pending.pop_back();
    auto const at = find(part);
    if (!at) {
      parts.push_back(std::move(part));
    } else {
      cutInTwo(part, *at);
    }
  }
  return true;
}

/// Cuts `peaks` at the m/z populations they form, each part cut again the same way, and appends
/// the parts that form one population each to `parts` (lower m/z first, peaks in their order).
/// Returns false, leaving `parts` as it was, when the peaks form one population.
bool cutIntoMzPopulations(std::vector<TimsCluster::TimsPeak> const& peaks, MzPopulationSplit const& s,
                          MzPopulationCut& cut, std::vector<std::vector<TimsCluster::TimsPeak>>& parts);

/// Recomputes the statistics, the greatest and the summed intensity of `c` from its peaks
/// (recomputeStatistics accumulates the intensities onto what they hold).
void accumulateAfresh(TimsCluster& c);

/// A cluster of `peaks` accumulated afresh (a new id) whose parent is `source`'s parent, or
/// `source` where it has none.
TimsCluster pieceOf(TimsCluster const& source, std::vector<TimsCluster::TimsPeak>&& peaks);

/// Where the raw peaks of `c` form two m/z populations: appends one cluster per population to
/// `pieces` (lower m/z first; see cutIntoMzPopulations), releases `c`'s peaks and returns true.
/// Every piece holds at least minPeaks peaks. Returns false, leaving `c` and `pieces` as they
/// were, otherwise. Only the pieces draw ids, so that a batch split on parallel tasks draws as
/// many as one split serially.
bool splitByMzPopulations(TimsCluster& c, std::vector<TimsCluster>& pieces, MzPopulationSplit const& s,
                          MzPopulationCut& cut);

/// When one ion is spread over two clusters: a cluster whose m/z centroid was pulled aside by
/// another ion admits only the peaks of a new ion on its own side, and the rest of the new ion
/// opens a cluster beside it. Neither cluster is near enough to the other's centroid to be
/// merged while the peaks come in. The two halves share one elution and mobility profile, and
/// their peaks together form one m/z population.
struct HalvesMerge {
  /// The mean frames and mean mobilities of the two clusters lie within this many pooled
  /// standard deviations of each other; 0 switches the merge off.
  double profileMatch = 0.0;
  /// The m/z centroids lie closer than this (the centroid window of the clustering): m/z units,
  /// or ppm of the centroid when `relative`.
  double mzWindow = 0.0;
  bool relative = false;
  /// The centroids may also lie closer than this many m/z standard deviations of the wider
  /// cluster: an ion wider than the window leaves its flanks in clusters of their own (0: the
  /// window only).
  double widthReach = 0.0;

  bool enabled() const { return profileMatch > 0 && mzWindow > 0; }
  double windowAt(double mz) const { return relative ? mz / 1e6 * mzWindow : mzWindow; }
  /// The greatest distance of the centroids of two clusters of m/z standard deviations sdA and
  /// sdB at mz.
  double windowOf(double mz, double sdA, double sdB) const {
    return std::max(windowAt(mz), widthReach * std::max(sdA, sdB));
  }
};

/// Whether two clusters are the two halves of one ion (see HalvesMerge): centroids within the
/// window, overlapping frame and mobility ranges, matching mean frames and mobilities, and
/// their peaks (gathered in `both`) showing one m/z population by `split`.
bool halvesOfOneIon(TimsCluster const& a, TimsCluster const& b, HalvesMerge const& merge,
                    MzPopulationSplit const& split, MzPopulationCut& cut,
                    std::vector<TimsCluster::TimsPeak>& both);

/// Takes the peaks of `from` into `into` (in stream order: by frame, then by descending
/// mobility, `into`'s first among equal ones) and accumulates its statistics afresh; `from` is
/// left without peaks.
void mergeHalves(TimsCluster& into, TimsCluster& from);

/// Merges the halves of one ion among `clusters` (each pair in the order of the clusters' m/z
/// centroids; a merged cluster keeps the place and id of the one earlier in the list) and
/// removes the clusters merged into others. Returns the number of merges.
std::size_t mergeHalvesOfIons(std::vector<TimsCluster>& clusters, HalvesMerge const& merge,
                              MzPopulationSplit const& split, MzPopulationCut& cut);

}  // namespace qarn::algorithm::timsclustering::tc_detail
