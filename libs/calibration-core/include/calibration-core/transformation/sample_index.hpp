#pragma once

#include <cstdint>
#include <limits>

namespace qarn::calibration {

/// The sample index of a D-index: D-index + 0.5, truncated toward zero to a signed 32-bit integer.
/// A non-negative D-index is rounded to the nearest index with halves going up (2.5 gives 3,
/// 2.4999 gives 2); between -1.5 and 0.5 (exclusive) the result is 0, and -1.7 gives -1.
///
/// Defined for every double: a sum at or above 2^31 gives INT32_MAX, a sum at or below -2^31 - 1
/// gives INT32_MIN, and a NaN gives INT32_MIN, an index no sample has, so bounds checks reject it.
inline std::int32_t dIndexToSampleIndex(double dIndex) {
  double const shifted = dIndex + 0.5;
  if (shifted >= 2147483648.0) return std::numeric_limits<std::int32_t>::max();
  if (!(shifted > -2147483649.0)) return std::numeric_limits<std::int32_t>::min();  // also NaN
  return static_cast<std::int32_t>(shifted);
}

}  // namespace qarn::calibration
