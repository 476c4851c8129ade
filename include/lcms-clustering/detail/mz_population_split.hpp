#pragma once

#include <lcms-clustering/detail/tims_cluster.hpp>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <limits>
#include <optional>
#include <vector>

namespace qarn::algorithm::timsclustering::tc_detail {

/// When a closed cluster holds two ions close in m/z: the open-cluster table admits a peak within
/// mzTolerance of a cluster's centroid, so an ion a few mDa beside another that elutes (or drifts)
/// a little earlier or later is taken into its cluster. The raw peaks then form two m/z
/// populations, which this split separates.
struct MzPopulationSplit {
  /// The pooled within-population standard deviations the two population means must lie apart;
  /// 0 switches the split off.
  double separation = 0.0;
  /// The smaller separation that does where the two populations also elute or drift apart: their
  /// mean frame or mean mobility lies profileShift pooled standard deviations apart. The raw
  /// peaks of one ion spread so widely in m/z at high m/z that two ions 20 ppm apart overlap in
  /// m/z alone; one ion cut in two at any m/z keeps one elution and mobility profile in both.
  double profileSeparation = 0.0;
  double profileShift = 0.0;
  /// The m/z distance (m/z units) the two means must lie apart at least.
  double minDistance = 0.0;
  /// The share of the cluster's summed intensity each population holds at least.
  double minShare = 0.0;
  /// The peaks each population holds at least.
  std::size_t minPeaks = 1;
  /// A weak population far from a strong one: where the best cut (above) finds no split, the cut
  /// of largest separation whose smaller side holds farMinShare of the intensity (less than
  /// minShare) splits when the two means lie farSeparation pooled standard deviations apart. The
  /// best cut of a strong ion beside a neighbour of 1 or 2 % of its counts halves the strong ion,
  /// whose halves are not apart; one ion's own tail of that share never lies this far out.
  /// A far separation of 0 switches this off.
  double farSeparation = 0.0;
  double farMinShare = 0.0;

  bool enabled() const { return separation > 0; }
};

/// The m/z below which the peaks of the lower population lie, or NaN when the peaks show one
/// population. The cut is the one of largest between-population variance (Otsu) among the edges of
/// `kBins` equal m/z bins over the observed range; the populations it makes must each hold
/// minPeaks peaks and minShare of the intensity, and their intensity-weighted means must lie
/// minDistance and `separation` pooled standard deviations apart.
class MzPopulationCut {
public:
  static constexpr std::size_t kBins = 256;

  double find(std::vector<TimsCluster::TimsPeak> const& peaks, MzPopulationSplit const& s) {
    double constexpr none = std::numeric_limits<double>::quiet_NaN();
    if (!s.enabled() || peaks.size() < 2 * s.minPeaks) return none;
    double lo = peaks.front().mz;
    double hi = lo;
    for (auto const& p : peaks) {
      if (p.mz < lo) lo = p.mz;
      if (p.mz > hi) hi = p.mz;
    }
    if (!(hi - lo >= s.minDistance) || !(hi > lo)) return none;
    double const width = (hi - lo) / static_cast<double>(kBins);
    bins_.fill(Bin{});
    for (auto const& p : peaks) {
      // Compared as a double first: a position outside the bins (or not a number) is never cast.
      double const position = (p.mz - lo) / width;
      std::size_t const b = position >= 0.0 && position < static_cast<double>(kBins) ? static_cast<std::size_t>(position)
                            : position >= static_cast<double>(kBins)                 ? kBins - 1
                                                                                     : 0;
      double const w = p.intensity;
      double const x = p.mz - lo;
      Bin& bin = bins_[b];
      bin.count += 1;
      bin.w += w;
      bin.wx += w * x;
      bin.wxx += w * x * x;
    }
    // below_[e]: the sums of the bins before edge e.
    below_[0] = Bin{};
    for (std::size_t e = 1; e <= kBins; ++e) below_[e] = below_[e - 1] + bins_[e - 1];
    Bin const& all = below_[kBins];
    if (!(all.w > 0)) return none;
    auto const admissible = [&](std::size_t e) { return sidesHold(e, s.minPeaks, s.minShare); };
    auto const means = [&](std::size_t e) {
      Bin const& l = below_[e];
      Bin const u = all - l;
      return std::pair<double, double>{l.wx / l.w, u.wx / u.w};
    };
    // The cut of largest between-population variance.
    double best = 0.0;
    std::size_t edge = 0;
    for (std::size_t e = 1; e < kBins; ++e) {
      if (!admissible(e)) continue;
      auto const [m1, m2] = means(e);
      double const between = below_[e].w * (all.w - below_[e].w) * (m2 - m1) * (m2 - m1);
      if (between > best) {
        best = between;
        edge = e;
      }
    }
    if (edge != 0) {
      edge = sparsestBetween(edge, width);
      if (admissible(edge)) {
        auto const [m1, m2] = means(edge);
        if (m2 - m1 >= s.minDistance) {
          double const within = withinAt(edge, m1, m2);
          double const cut = lo + width * static_cast<double>(edge);
          if (!(within > 0) || m2 - m1 >= s.separation * std::sqrt(within)) return cut;
          if (s.profileShift > 0 && m2 - m1 >= s.profileSeparation * std::sqrt(within) &&
              profilesApart(peaks, cut, s.profileShift))
            return cut;
        }
      }
    }
    return farCut(s, lo, width);
  }

  /// Whether the peaks below `cut` and those at or above it have mean frames or mean mobilities
  /// `shift` pooled (intensity-weighted) standard deviations apart.
  static bool profilesApart(std::vector<TimsCluster::TimsPeak> const& peaks, double cut, double shift) {
    std::array<Moments, 2> rt{};
    std::array<Moments, 2> mobility{};
    double const rt0 = peaks.front().indexRt;
    double const mobility0 = peaks.front().mobility;
    for (auto const& p : peaks) {
      std::size_t const side = p.mz >= cut ? 1 : 0;
      double const w = p.intensity;
      rt[side].add(static_cast<double>(p.indexRt) - rt0, w);
      mobility[side].add(static_cast<double>(p.mobility) - mobility0, w);
    }
    return Moments::apart(rt, shift) || Moments::apart(mobility, shift);
  }

private:
  /// Whether both sides of edge e hold `peaks` peaks and `share` of the summed intensity (and
  /// some intensity).
  bool sidesHold(std::size_t e, std::size_t peaks, double share) const {
    Bin const& all = below_[kBins];
    Bin const& l = below_[e];
    Bin const u = all - l;
    return l.count >= peaks && u.count >= peaks && l.w >= share * all.w && u.w >= share * all.w && l.w > 0 && u.w > 0;
  }

  /// The pooled within-population variance of the two sides of edge e with means m1 and m2 (m/z
  /// from the range's low end).
  double withinAt(std::size_t e, double m1, double m2) const {
    Bin const& l = below_[e];
    Bin const u = below_[kBins] - l;
    return (l.wxx - l.w * m1 * m1 + u.wxx - u.w * m2 * m2) / below_[kBins].w;
  }

  /// The edge a cut at `edge` moves to: the sparsest edge between the two sides' means (the summed
  /// intensity of the two bins on either side of it), so that a weak neighbour is cut off where
  /// the strong ion ends rather than through the tail of the strong ion. Of edges about as sparse
  /// (within 1 % of the densest bin) the one nearest the first cut wins: with three ions the gap
  /// it lies in, not the other.
  std::size_t sparsestBetween(std::size_t edge, double width) const {
    Bin const& l = below_[edge];
    Bin const u = below_[kBins] - l;
    double const m1 = l.wx / l.w;
    double const m2 = u.wx / u.w;
    std::size_t const first = static_cast<std::size_t>(m1 / width) + 1;
    std::size_t const last = std::min(kBins - 1, static_cast<std::size_t>(m2 / width));
    double sparsest = valleyAt(edge);
    double densest = 0.0;
    for (Bin const& b : bins_) densest = std::max(densest, b.w);
    for (std::size_t e = first; e <= last; ++e) sparsest = std::min(sparsest, valleyAt(e));
    double const enough = sparsest + 0.01 * densest;
    std::size_t nearest = kBins;
    std::size_t moved = edge;
    for (std::size_t e = first; e <= last; ++e) {
      if (valleyAt(e) > enough) continue;
      std::size_t const d = e > edge ? e - edge : edge - e;
      if (nearest == kBins || d < nearest) {
        nearest = d;
        moved = e;
      }
    }
    return valleyAt(edge) <= enough ? edge : moved;
  }

  /// The cut of a weak population far from a strong one (see MzPopulationSplit::farSeparation),
  /// or NaN. Among the edges whose sides hold minPeaks peaks and farMinShare of the intensity, the
  /// one of largest separation, moved to the sparsest edge between the means, splits where the
  /// means lie minDistance and farSeparation pooled standard deviations apart.
  double farCut(MzPopulationSplit const& s, double lo, double width) const {
    double constexpr none = std::numeric_limits<double>::quiet_NaN();
    if (!(s.farSeparation > 0)) return none;
    Bin const& all = below_[kBins];
    auto const admissible = [&](std::size_t e) { return sidesHold(e, s.minPeaks, s.farMinShare); };
    auto const separation = [&](std::size_t e) {
      Bin const& l = below_[e];
      Bin const u = all - l;
      double const m1 = l.wx / l.w;
      double const m2 = u.wx / u.w;
      double const within = withinAt(e, m1, m2);
      if (!(m2 - m1 >= s.minDistance) || !(within > 0)) return 0.0;
      return (m2 - m1) / std::sqrt(within);
    };
    double best = 0.0;
    std::size_t edge = 0;
    for (std::size_t e = 1; e < kBins; ++e) {
      if (!admissible(e)) continue;
      double const x = separation(e);
      if (x > best) {
        best = x;
        edge = e;
      }
    }
    if (edge == 0 || best < s.farSeparation) return none;
    edge = sparsestBetween(edge, width);
    if (!admissible(edge) || separation(edge) < s.farSeparation) return none;
    return lo + width * static_cast<double>(edge);
  }

  /// Intensity-weighted sums of one coordinate of one population.
  struct Moments {
    double w = 0.0;
    double wx = 0.0;
    double wxx = 0.0;
    void add(double x, double weight) {
      w += weight;
      wx += weight * x;
      wxx += weight * x * x;
    }
    /// Whether the means of the two populations lie `shift` pooled standard deviations apart.
    static bool apart(std::array<Moments, 2> const& m, double shift) {
      if (!(m[0].w > 0 && m[1].w > 0)) return false;
      double const a = m[0].wx / m[0].w;
      double const b = m[1].wx / m[1].w;
      double const within = (m[0].wxx - m[0].w * a * a + m[1].wxx - m[1].w * b * b) / (m[0].w + m[1].w);
      return within > 0 && std::fabs(b - a) >= shift * std::sqrt(within);
    }
  };
  struct Bin {
    std::size_t count = 0;
    double w = 0.0;
    double wx = 0.0;
    double wxx = 0.0;
    Bin operator+(Bin const& o) const { return Bin{count + o.count, w + o.w, wx + o.wx, wxx + o.wxx}; }
    Bin operator-(Bin const& o) const { return Bin{count - o.count, w - o.w, wx - o.wx, wxx - o.wxx}; }
  };
  /// The summed intensity of the two bins on either side of edge e (0 < e < kBins).
  double valleyAt(std::size_t e) const {
    double v = bins_[e - 1].w + bins_[e].w;
    if (e >= 2) v += bins_[e - 2].w;
    if (e + 1 < kBins) v += bins_[e + 1].w;
    return v;
  }
  std::array<Bin, kBins> bins_{};
  std::array<Bin, kBins + 1> below_{};
};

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

  bool enabled() const { return profileMatch > 0 && mzWindow > 0; }
  double windowAt(double mz) const { return relative ? mz / 1e6 * mzWindow : mzWindow; }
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
