/*
 * Judges the spread of a mass list relative to its largest magnitude: near 1000 the extremes must
 * differ by more than 1e-6.
 */
#include "calibration/reference_span.hpp"

#include <algorithm>
#include <cmath>

namespace qarn::calibration::detail {

bool referenceMassesSpan(std::vector<double> const& masses) {
  if (masses.size() < 2) return false;
  auto const [low, high] = std::minmax_element(masses.begin(), masses.end());
  double const magnitude = std::max(std::abs(*low), std::abs(*high));
  return *high - *low > kMinimalRelativeReferenceSpan * magnitude;
}

}  // namespace qarn::calibration::detail
