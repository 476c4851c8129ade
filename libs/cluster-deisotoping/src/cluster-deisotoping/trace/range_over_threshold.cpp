/*
 * Finds the x interval in which y reaches a fraction of its maximum, then scales it about the
 * highest sample and clips it to the range of x. The scans run inwards from both ends, so dips
 * below the threshold between the outermost crossings stay inside.
 */
#include <cluster-deisotoping/trace/range_over_threshold.hpp>

#include <cluster-deisotoping/misc/helper.hpp>

#include <algorithm>

namespace qarn::algorithm::cluster_deisotoping {

ClosedInterval<float> getRangeOverThreshold(std::span<float const> y, std::span<float const> x, float fraction,
                                            float scale, ClosedInterval<float>* unscaled) {
  if (x.size() != y.size()) throwLogic("in getRangeOverThreshold: wrong size");
  if (y.empty()) {
    if (unscaled != nullptr) *unscaled = {0.0f, 0.0f};
    return {0.0f, 0.0f};
  }
  std::size_t const n = y.size();
  std::size_t const last = n - 1;
  auto const a = static_cast<std::size_t>(std::max_element(y.begin(), y.end()) - y.begin());
  // The cap at the maximum lets the scan find a sample even for a fraction above 1 or a negative
  // maximum.
  float const t = std::min(fraction * y[a], y[a]);

  float left = x[0];
  float right = x[last];
  std::size_t i = 0;
  while (i < n && !(y[i] >= t)) ++i;
  if (i < n) {
    std::size_t j = last;
    while (j > i && !(y[j] >= t)) --j;
    // From y 0 at x 1 to y 10 at x 2, threshold 5 gives 1.5.
    if (i > 0) left = x[i - 1] + (t - y[i - 1]) * (x[i] - x[i - 1]) / (y[i] - y[i - 1]);
    if (j < last) right = x[j + 1] - (t - y[j + 1]) * (x[j + 1] - x[j]) / (y[j] - y[j + 1]);
  }
  if (unscaled != nullptr) *unscaled = {left, right};
  return {std::max(x[0], x[a] - (x[a] - left) * scale), std::min(x[last], x[a] + (right - x[a]) * scale)};
}

}  // namespace qarn::algorithm::cluster_deisotoping
