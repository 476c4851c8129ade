/*
 * Builds isotope patterns as parallel lists of masses and intensities and derives the mass
 * distances to search for. The constructor copies and optionally normalises a profile;
 * calcPatternIntervals then gives each pattern an interval per peak, measured from its strongest
 * peak and widened by similar patterns of nearby mass. convertToCharge moves masses and intervals
 * to a charge, while updateSearchIntervals gathers peak distances by nominal value into a map that
 * the caller owns.
 */
#include <cluster-deisotoping/isotp_pattern.hpp>

#include <cluster-deisotoping/charge_conversion.hpp>
#include <cluster-deisotoping/misc/helper.hpp>
#include <cluster-deisotoping/parameters/pattern_parameters.hpp>
#include <cluster-deisotoping/pattern_distance.hpp>

#include <algorithm>
#include <cmath>
#include <limits>

namespace qarn::algorithm::cluster_deisotoping {

IsotpPattern::IsotpPattern(std::span<double const> masses_, std::span<double const> intensities_, bool normalise,
                           std::uint64_t rowIndex_)
    : rowIndex(rowIndex_) {
  if (masses_.size() != intensities_.size()) throwLogic("in IsotpPattern::ctor: range sizes don't match");
  masses.assign(masses_.begin(), masses_.end());
  intensities.reserve(intensities_.size());
  for (double v : intensities_) intensities.push_back(static_cast<float>(v));
  // Scales to unit Euclidean length, which the angle bound in calcPatternIntervals presumes:
  // intensities 3 and 4 sum to 25 squared, so the scale is 0.2 and they become 0.6 and 0.8.
  if (normalise && !intensities.empty()) {
    double sumOfSquares = 0.0;
    for (float v : intensities) sumOfSquares += static_cast<double>(v * v);
    // All-zero (or not finite) intensities have no finite scale: the pattern would be NaN.
    if (!(sumOfSquares > 0.0) || !std::isfinite(sumOfSquares)) {
      throwLogic("in IsotpPattern::ctor: intensities cannot be normalised (all zero or not finite)");
    }
    double const scale = 1.0 / std::sqrt(sumOfSquares);
    for (float& v : intensities) v = static_cast<float>(static_cast<double>(v) * scale);
  }
}

// Sets `maxPeakIndex` and starts each interval at zero width, so it must run before
// updateIntervals. The strict comparison keeps the first of equally strong peaks.
void IsotpPattern::initIntervals() {
  std::size_t best = 0;
  for (std::size_t i = 1; i < intensities.size(); ++i) {
    if (intensities[i] > intensities[best]) best = i;
  }
  maxPeakIndex = static_cast<std::int32_t>(best);
  intervals.clear();
  if (masses.empty()) return;
  double const base = masses[static_cast<std::size_t>(maxPeakIndex)];
  intervals.reserve(masses.size());
  for (double m : masses) {
    auto const d = static_cast<float>(m - base);
    intervals.emplace_back(d, d);
  }
}

// Widens the intervals by the distances in `other`, measured from the peak at this pattern's
// `maxPeakIndex`, even if another peak is strongest there. An interval at [1.003, 1.003] that
// meets 1.005 becomes [1.003, 1.005]. Peaks beyond the shorter pattern are ignored.
void IsotpPattern::updateIntervals(IsotpPattern const& other) {
  auto const base = static_cast<std::size_t>(maxPeakIndex);
  // Without the reference peak, `other` has no distances to offer.
  if (base >= other.masses.size()) return;
  double const r = other.masses[base];
  std::size_t const n = std::min(intervals.size(), other.masses.size());
  for (std::size_t i = 0; i < n; ++i) {
    auto const d = static_cast<float>(other.masses[i] - r);
    intervals[i].lower = std::min(intervals[i].lower, d);
    intervals[i].upper = std::max(intervals[i].upper, d);
  }
}

void IsotpPattern::clear() {
  intensities.clear();
  masses.clear();
  intervals.clear();
  maxPeakIndex = 0;
  rowIndex = 0;
}

void IsotpPattern::convertToCharge(std::int32_t charge) {
  if (charge == 0) return;
  for (double& m : masses) m = mzOfMass(m, charge);
  for (auto& interval : intervals) {
    interval.lower = static_cast<float>(mzOfMass(static_cast<double>(interval.lower), charge));
    interval.upper = static_cast<float>(mzOfMass(static_cast<double>(interval.upper), charge));
  }
}

// Needs `patterns` in ascending order of first mass, because the neighbours are found by binary
// search.
void IsotpPattern::calcPatternIntervals(std::vector<IsotpPattern>& patterns, PatternParameters const& parameters) {
  // Two unit profiles at angle a lie 2 - 2 cos(a) apart (squared); the bound is four times that.
  double const bound = 4.0 * (2.0 - 2.0 * std::cos(parameters.maxIsotopePatternError));
  double const halfWindow = static_cast<double>(0.5f * parameters.mzRangesWindowSize);
  // Checked for all patterns before any is changed, since the searches below read the first mass
  // of arbitrary elements.
  for (auto const& p : patterns) {
    if (p.masses.empty()) throwLogic("in calcPatternIntervals: pattern without peaks");
  }
  auto const firstMassBelow = [](IsotpPattern const& p, double m) { return p.masses.front() < m; };
  auto const massBelowFirst = [](double m, IsotpPattern const& p) { return m < p.masses.front(); };
  for (auto& p : patterns) {
    p.initIntervals();
    double const m = p.masses.front();
    // Both ends are inclusive: a first mass of 1000 with a window of 10 takes neighbours from 995
    // to 1005. The pattern itself is among them and changes nothing.
    auto const first = std::lower_bound(patterns.begin(), patterns.end(), m - halfWindow, firstMassBelow);
    auto const last = std::upper_bound(first, patterns.end(), m + halfWindow, massBelowFirst);
    for (auto q = first; q != last; ++q) {
      double const distance = static_cast<double>(_squaredPatternDistance(p.intensities, q->intensities));
      // Only the masses of `*q` are read, so it does not matter whether its own intervals are set
      // yet.
      if (bound >= distance) p.updateIntervals(*q);
    }
  }
}

// Adds to what the map already holds, so calls for several patterns accumulate. Masses 500,
// 501.003 and 502.005 give key 1 the interval [1.002, 1.003] and key 2 the interval [2.005,
// 2.005].
void IsotpPattern::updateSearchIntervals(std::vector<double> const& masses, SearchIntervalMap& map) {
  std::size_t const n = masses.size();
  if (n < 2) return;
  constexpr double maxKey = static_cast<double>(std::numeric_limits<std::int32_t>::max());
  for (std::size_t gap = 1; gap < n; ++gap) {
    for (std::size_t j = 0; j + gap < n; ++j) {
      double const delta = masses[j + gap] - masses[j];
      if (std::isnan(delta)) continue;
      double const nominal = std::round(delta);  // halves away from zero
      // Masses from a file can be absurd; a distance without an int key is of no use.
      if (!(std::fabs(nominal) <= maxKey)) continue;
      auto const key = static_cast<std::int32_t>(nominal);
      // A new key starts with both bounds at `delta`; an existing one is only widened.
      auto [it, inserted] = map.try_emplace(key, delta, delta);
      if (!inserted) {
        it->second.lower = std::min(it->second.lower, delta);
        it->second.upper = std::max(it->second.upper, delta);
      }
    }
  }
}

}  // namespace qarn::algorithm::cluster_deisotoping
