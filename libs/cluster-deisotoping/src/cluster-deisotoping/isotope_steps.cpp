/*
 * Tests whether a distance spans `steps` isotope spacings, each between the low and high step
 * constants, widened by tolerance plus a fixed margin.
 */
#include <cluster-deisotoping/isotope_steps.hpp>

namespace qarn::algorithm::cluster_deisotoping {
bool atIsotopeSteps(double distance, std::int32_t steps, double tolerance) {
  double const n = static_cast<double>(steps);
  double const margin = tolerance + kIsotopeStepMargin;
  return n * kIsotopeStepLow - margin <= distance && distance <= n * kIsotopeStepHigh + margin;
}

}  // namespace qarn::algorithm::cluster_deisotoping
