#pragma once

#include <cstddef>
#include <limits>

namespace qarn::algorithm::timsclustering {

/// Truncates a bin number to an unsigned integer, clamped at 0 below (negative values and NaN)
/// and at the largest size_t above, so that no m/z value gives an undefined conversion.
inline std::size_t clampedBin(double v) {
  constexpr double top = 18446744073709551616.0;  // 2^64
  if (!(v > 0)) return 0;
  if (v >= top) return std::numeric_limits<std::size_t>::max();
  return static_cast<std::size_t>(v);
}

/// Bin of an m/z value x: (x - tolerance) / tolerance, truncated and clamped.
inline std::size_t mzBin(double x, double tolerance) { return clampedBin((x - tolerance) / tolerance); }

/// First bin searched for a peak at mz: the bins from searchLowBin to searchHighBin hold every
/// cluster whose centroid lies within the tolerance of mz.
inline std::size_t searchLowBin(double mz, double tolerance) {
  return clampedBin((mz - tolerance - tolerance) / tolerance);
}

/// Last bin searched for a peak at mz.
inline std::size_t searchHighBin(double mz, double tolerance) {
  return clampedBin((mz + tolerance - tolerance) / tolerance);
}

}  // namespace qarn::algorithm::timsclustering
