#include <cluster-deisotoping/isotope_steps.hpp>

namespace qarn::algorithm::cluster_deisotoping {
namespace {

constexpr double kStepLow = 0.9935;
constexpr double kStepHigh = 1.00336;
constexpr double kStepMargin = 0.005;

}  // namespace

bool atIsotopeSteps(double distance, std::int32_t steps, double tolerance) {
  double const n = static_cast<double>(steps);
  double const margin = tolerance + kStepMargin;
  return n * kStepLow - margin <= distance && distance <= n * kStepHigh + margin;
}

}  // namespace qarn::algorithm::cluster_deisotoping
