#pragma once

#include <qarn/diag/throw.hpp>

#include <stdexcept>
#include <utility>
#include <vector>

namespace qarn::math {

/// The smallest and the largest element of a non-empty list, found in one pass with `<`: the first
/// element starts both, a later element replaces the smallest when it is less than it and the
/// largest when the largest is less than it. A NaN after the first element is passed over; a NaN
/// first element compares with nothing and stays in both places. Callers that need finite bounds
/// check them.
///
/// An empty list throws std::invalid_argument "qarn::math::range(): expected non-empty range."
/// (with function, file, line and stack trace attached).
template <class T>
std::pair<T, T> range(std::vector<T> const& values) {
  if (values.empty()) QARN_THROW(std::invalid_argument("qarn::math::range(): expected non-empty range."));
  T lo = values.front();
  T hi = values.front();
  for (T const& v : values) {
    if (v < lo) lo = v;
    if (hi < v) hi = v;
  }
  return {lo, hi};
}

}  // namespace qarn::math
