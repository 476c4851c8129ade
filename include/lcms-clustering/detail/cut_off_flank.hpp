#pragma once

#include <lcms-clustering/detail/clustering_parameters.hpp>
#include <lcms-clustering/detail/running_statistic.hpp>

#include <cmath>

namespace qarn::algorithm::timsclustering {

/// The summed intensity of the lower and of the upper half of a cluster's observed m/z range.
struct MzHalves {
  double lower = 0.0;
  double upper = 0.0;
};

template <class TCluster>
MzHalves mzHalvesOf(TCluster const& t) {
  double const middle = 0.5 * (t.mzObservedMin + t.mzObservedMax);
  MzHalves h;
  for (auto const& q : t.peaks) (q.mz < middle ? h.lower : h.upper) += q.intensity;
  return h;
}

/// Means within `match` pooled standard deviations.
inline bool sameProfile(RunningStatistic const& a, RunningStatistic const& b, double match) {
  double const sd = std::sqrt(0.5 * (a.variance + b.variance));
  return std::fabs(a.mean - b.mean) <= match * sd;
}

/// Whether the half of cluster t's m/z range (of m/z halves `halves`) that faces cluster c holds
/// at least `ratio` times its other half: t's intensity falls away from c, as a flank or tail of
/// c's ion does (a second ion makes a bump whose halves hold about as much).
template <class TCluster>
bool fallsAwayFrom(TCluster const& t, MzHalves const& halves, TCluster const& c, double ratio) {
  bool const above = t.mzStat.mean > c.mzStat.mean;
  double const near = above ? halves.lower : halves.upper;
  double const far = above ? halves.upper : halves.lower;
  return near >= ratio * far;
}

/// Whether closing cluster t (of m/z halves `halves`) is the far flank or tail of the more
/// intense open cluster c's ion that the width reach cut off: their raw peaks' m/z ranges within
/// `window` of each other, t inside c's frames, both at one mean frame and mobility
/// (flankProfileMatch), and the half of t's range facing c holding flankRatio times the other
/// half (a second ion makes a bump whose halves hold about as much). The share test is the
/// caller's.
template <class TCluster>
bool isCutOffFlankOf(TCluster const& t, MzHalves const& halves, TCluster const& c, double window,
                     ClusteringParameters const& params) {
  bool const above = t.mzStat.mean > c.mzStat.mean;
  if (above ? !(t.mzObservedMin <= c.mzObservedMax + window) : !(t.mzObservedMax >= c.mzObservedMin - window)) {
    return false;
  }
  if (t.rtMin < c.rtMin || t.rtMax > c.rtMax) return false;
  if (!sameProfile(t.rtStat, c.rtStat, params.flankProfileMatch) ||
      !sameProfile(t.mobStat, c.mobStat, params.flankProfileMatch)) {
    return false;
  }
  return fallsAwayFrom(t, halves, c, params.flankRatio);
}

}  // namespace qarn::algorithm::timsclustering
