#pragma once

#include <algorithm>
#include <iterator>

namespace qarn::math {

/// Median of the values in [first, last), selected in place in linear time (the range is
/// reordered): the middle value for an odd count, the mean of the two middle values for an even
/// count, 0 for an empty range.
template <class RandomIt>
double median(RandomIt first, RandomIt last) {
  auto const n = std::distance(first, last);
  if (n == 0) return 0.0;
  if (n % 2 == 1) {
    std::nth_element(first, first + (n - 1) / 2, last);
    return static_cast<double>(first[(n - 1) / 2]);
  }
  std::nth_element(first, first + (n / 2 - 1), last);
  double const lower = static_cast<double>(first[n / 2 - 1]);
  std::nth_element(first, first + n / 2, last);
  return (lower + static_cast<double>(first[n / 2])) / 2;
}

}  // namespace qarn::math
