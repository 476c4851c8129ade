/*
 * Looks for an m/z at which a set of peaks falls into two populations, and answers NaN if there is
 * none. The peaks go into a fixed histogram whose running sums give the count, mean and spread on
 * both sides of an edge without another pass over the peaks. The best edge is moved to a sparse
 * place nearby and then has to pass the tests on distance and separation. If it fails, a second
 * search with its own limits is tried. The helpers read the sums of the latest find, so they are
 * meaningful only after these have been filled.
 */
#include <lcms-clustering/detail/mz_population_cut.hpp>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <limits>
#include <utility>
#include <vector>

namespace qarn::algorithm::timsclustering::tc_detail {

double MzPopulationCut::find(std::vector<TimsCluster::TimsPeak> const& peaks, MzPopulationSplit const& s) {
  double constexpr none = std::numeric_limits<double>::quiet_NaN();
  if (!s.enabled() || peaks.size() < 2 * s.minPeaks) return none;
  double lo = peaks.front().mz;
  double hi = lo;
  for (auto const& p : peaks) {
    if (p.mz < lo) lo = p.mz;
    if (p.mz > hi) hi = p.mz;
  }
  // The second test matters when minDistance is 0: peaks of one single m/z would give bins of
  // width zero.
  if (!(hi - lo >= s.minDistance) || !(hi > lo)) return none;
  double const width = (hi - lo) / static_cast<double>(kBins);
  bins_.fill(Bin{});
  for (auto const& p : peaks) {
    // Compared as a double first: a position outside the bins (or not a number) is never cast.
    double const position = (p.mz - lo) / width;
    // The peak at hi has the position kBins and belongs in the last bin.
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
  // Divides by the intensity of both sides, so it may be called only for an edge that admissible
  // has accepted.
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
    // The constant division by the squared total is left out, as it does not change which edge
    // wins. Sides of intensity 30 and 10 with means 0.02 apart give 30 * 10 * 0.0004 = 0.12.
    double const between = below_[e].w * (all.w - below_[e].w) * (m2 - m1) * (m2 - m1);
    if (between > best) {
      best = between;
      edge = e;
    }
  }
  if (edge != 0) {
    edge = sparsestBetween(edge, width);
    // Moving the edge shifts peaks from one side to the other, so the limits and the means must be
    // worked out again.
    if (admissible(edge)) {
      auto const [m1, m2] = means(edge);
      if (m2 - m1 >= s.minDistance) {
        double const within = withinAt(edge, m1, m2);
        double const cut = lo + width * static_cast<double>(edge);
        // Without any spread inside the sides, the distance alone decides.
        if (!(within > 0) || m2 - m1 >= s.separation * std::sqrt(within)) return cut;
        // A cut that misses the main separation can still stand on profileSeparation if the sides
        // also differ in retention time or mobility.
        if (s.profileShift > 0 && m2 - m1 >= s.profileSeparation * std::sqrt(within) &&
            profilesApart(peaks, cut, s.profileShift))
          return cut;
      }
    }
  }
  return farCut(s, lo, width);
}

bool MzPopulationCut::profilesApart(std::vector<TimsCluster::TimsPeak> const& peaks, double cut, double shift) {
  std::array<Moments, 2> rt{};
  std::array<Moments, 2> mobility{};
  double const rt0 = peaks.front().indexRt;
  double const mobility0 = peaks.front().mobility;
  for (auto const& p : peaks) {
    // A peak exactly at the cut counts as upper, as in cutIntoMzPopulations.
    std::size_t const side = p.mz >= cut ? 1 : 0;
    double const w = p.intensity;
    rt[side].add(static_cast<double>(p.indexRt) - rt0, w);
    mobility[side].add(static_cast<double>(p.mobility) - mobility0, w);
  }
  return Moments::apart(rt, shift) || Moments::apart(mobility, shift);
}

bool MzPopulationCut::sidesHold(std::size_t e, std::size_t peaks, double share) const {
  Bin const& all = below_[kBins];
  Bin const& l = below_[e];
  Bin const u = all - l;
  // The tests for positive intensity are needed even with a share of 0, because callers divide by
  // both sums.
  return l.count >= peaks && u.count >= peaks && l.w >= share * all.w && u.w >= share * all.w && l.w > 0 && u.w > 0;
}

double MzPopulationCut::withinAt(std::size_t e, double m1, double m2) const {
  Bin const& l = below_[e];
  Bin const u = below_[kBins] - l;
  // The intensity-weighted variance around the two means. Rounding can bring it to zero or
  // slightly below, so callers test it before taking a root.
  return (l.wxx - l.w * m1 * m1 + u.wxx - u.w * m2 * m2) / below_[kBins].w;
}

std::size_t MzPopulationCut::sparsestBetween(std::size_t edge, double width) const {
  Bin const& l = below_[edge];
  Bin const u = below_[kBins] - l;
  double const m1 = l.wx / l.w;
  double const m2 = u.wx / u.w;
  // Means and edges are both measured from lo, so dividing by the width gives the first edge above
  // the lower mean. The search stays between the means.
  std::size_t const first = static_cast<std::size_t>(m1 / width) + 1;
  std::size_t const last = std::min(kBins - 1, static_cast<std::size_t>(m2 / width));
  double sparsest = valleyAt(edge);
  double densest = 0.0;
  for (Bin const& b : bins_) densest = std::max(densest, b.w);
  for (std::size_t e = first; e <= last; ++e) sparsest = std::min(sparsest, valleyAt(e));
  // Edges within one percent of the densest bin count as equally sparse, so small differences in
  // noise do not drag the cut away.
  double const enough = sparsest + 0.01 * densest;
  std::size_t nearest = kBins;
  std::size_t moved = edge;
  for (std::size_t e = first; e <= last; ++e) {
    if (valleyAt(e) > enough) continue;
    // The sparse edge nearest to the original one wins, and the lower one on a tie: from edge 10,
    // with 7 and 13 equally near, it moves to 7. An original edge that is sparse enough stays.
    std::size_t const d = e > edge ? e - edge : edge - e;
    if (nearest == kBins || d < nearest) {
      nearest = d;
      moved = e;
    }
  }
  return valleyAt(edge) <= enough ? edge : moved;
}

double MzPopulationCut::farCut(MzPopulationSplit const& s, double lo, double width) const {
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
    // Zero stands for "not separated" and can never become the best edge, since that needs a value
    // above 0.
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
  // The edge has moved, so both limits are tested once more.
  if (!admissible(edge) || separation(edge) < s.farSeparation) return none;
  return lo + width * static_cast<double>(edge);
}

bool MzPopulationCut::Moments::apart(std::array<Moments, 2> const& m, double shift) {
  if (!(m[0].w > 0 && m[1].w > 0)) return false;
  double const a = m[0].wx / m[0].w;
  double const b = m[1].wx / m[1].w;
  double const within = (m[0].wxx - m[0].w * a * a + m[1].wxx - m[1].w * b * b) / (m[0].w + m[1].w);
  // Two sides without any spread are not called apart, however far their means lie from each
  // other.
  return within > 0 && std::fabs(b - a) >= shift * std::sqrt(within);
}

}  // namespace qarn::algorithm::timsclustering::tc_detail
