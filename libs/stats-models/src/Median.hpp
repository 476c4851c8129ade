#pragma once

#include <algorithm>
#include <vector>

namespace qarn::math::detail {

/// Median by selection (the values are reordered): 0 for none, the middle value for an odd
/// count, the mean of the two middle values for an even count.
inline double medianInPlace(std::vector<double>& v) {
  std::size_t const n = v.size();
  if (n == 0) return 0.0;
  if (n % 2 == 1) {
    std::nth_element(v.begin(), v.begin() + static_cast<std::ptrdiff_t>((n - 1) / 2), v.end());
    return v[(n - 1) / 2];
  }
  std::nth_element(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(n / 2 - 1), v.end());
  double const lo = v[n / 2 - 1];
  std::nth_element(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(n / 2), v.end());
  return (lo + v[n / 2]) / 2;
}

}  // namespace qarn::math::detail
