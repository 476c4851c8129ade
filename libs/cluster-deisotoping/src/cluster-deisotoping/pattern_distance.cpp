#include <cluster-deisotoping/pattern_distance.hpp>

#include <algorithm>

namespace qarn::algorithm::cluster_deisotoping {

float _squaredPatternDistance(std::span<float const> a, std::span<float const> b) {
  // The distance is symmetric; taking the longer profile as `a` keeps every read in range.
  if (b.size() > a.size()) std::swap(a, b);
  float sum = 0.0f;
  std::size_t i = 0;
  for (; i < b.size(); ++i) {
    float const d = a[i] - b[i];
    sum += d * d;
  }
  for (; i < a.size(); ++i) sum += a[i] * a[i];
  return sum;
}

bool isHalogenLike(std::span<double const> x, double delta) {
  if (x.empty()) return false;
  double const threshold = delta * *std::max_element(x.begin(), x.end());
  for (std::size_t i = 1; i + 1 < x.size(); ++i) {
    if (std::min(x[i - 1], x[i + 1]) - x[i] > threshold) return true;
  }
  return false;
}

}  // namespace qarn::algorithm::cluster_deisotoping
