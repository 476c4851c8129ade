// The charges a seed is tried with, and whether the search traces a seed.
#include <cluster-deisotoping/deisotoping2015/deisotoping.hpp>
#include <cluster-deisotoping/parameters/deisotoping_parameters.hpp>
#include <cluster-deisotoping/peak_cluster.hpp>

#include <qarn/diag/throw.hpp>

#include <cmath>
#include <optional>
#include <stdexcept>
#include <vector>

namespace qarn::algorithm::cluster_deisotoping::deisotoping2015 {

// Gives the point the search starts from: the apex, or, for a seed at or above the saturation
// threshold, the point that getMaxBelowThreshold finds. If it finds none, the apex serves after
// all, while `saturated` stays true. A fraction that is zero, negative or NaN turns the test off.
Point4D seedPointOf(PeakCluster const& seed, float saturationFraction, float maxApexIntensity, bool traced,
                    std::ostream& trace, bool& saturated) {
  saturated = false;
  if (!(saturationFraction > 0.0f)) {
    if (traced) trace << "   saturation possible: " << 0 << '\n';
    return seed.getApex4D(false);
  }
  float const threshold = saturationFraction * maxApexIntensity;
  saturated = seed.getApexIntensity() >= threshold;
  if (traced) trace << "   saturation possible: " << (saturated ? 1 : 0) << '\n';
  std::optional<Point4D> below;
  if (saturated) below = seed.getMaxBelowThreshold(threshold);
  return below ? *below : seed.getApex4D(false);
}

// Both bounds count as inclusive and the highest charge comes first: 1 to 3 with polarity -1 gives
// -3, -2, -1. An upper bound below the lower one throws, with a type that depends on the gap: 3 to
// 2 a logic_error, 3 to 1 a length_error.
std::vector<std::int32_t> buildChargeList(boost::icl::discrete_interval<int> const& range, std::int32_t polarity) {
  int const from = range.lower();
  int const to = range.upper();
  if (to == from - 1) QARN_THROW(std::logic_error("size > 1, by >= 0 and from > to"));
  if (to < from - 1) QARN_THROW(std::length_error("cannot create std::vector larger than max_size()"));
  std::vector<std::int32_t> charges;
  charges.reserve(static_cast<std::size_t>(to - from + 1));
  for (int z = to; z >= from; --z) charges.push_back(z * polarity);
  return charges;
}

bool isTracedSeed(PeakCluster const& seed, DeisotopingParameters const& p) {
  return p.debugTraceRequested && atTracedPosition(seed, p);
}

// A position setting of zero or less leaves out its test, so with none set every cluster matches.
// The m/z distance must stay below its tolerance; the retention-time range is widened by its
// tolerance at both ends, the mobility range is not.
bool atTracedPosition(PeakCluster const& c, DeisotopingParameters const& p) {
  if (p.debugTraceMz > 0.0 && !(std::abs(c.getMzCentroid() - p.debugTraceMz) < p.debugTraceMzTol)) return false;
  if (p.debugTraceRt > 0.0) {
    ClosedInterval<float> const rt = c.getIntervalRt(false);
    if (!(rt.lower - p.debugTraceRtTol <= p.debugTraceRt && p.debugTraceRt <= rt.upper + p.debugTraceRtTol)) return false;
  }
  if (c.hasMobility() && p.debugTraceMob > 0.0f) {
    ClosedInterval<float> const mob = c.getIntervalMob(false);
    if (!(mob.lower <= p.debugTraceMob && p.debugTraceMob <= mob.upper)) return false;
  }
  return true;
}

}  // namespace qarn::algorithm::cluster_deisotoping::deisotoping2015
