#pragma once

#include <limits>
#include <type_traits>

namespace qarn::algorithm::cluster_deisotoping {

/// One segment of the mobility (float) or m/z (double) axis while the raster grid is measured:
/// the smallest spacing between neighbouring data points whose upper point lies in the segment.
template <class T>
struct DeltaBin {
  static_assert(std::is_same_v<T, float> || std::is_same_v<T, double>);

  /// Inclusive upper bound of the segment on its axis.
  T upper{};
  /// Smallest neighbour spacing seen in the segment; NaN while none has been seen.
  T delta = std::numeric_limits<T>::quiet_NaN();

  /// The axis, for messages: "mobility" (float) or "m/z" (double).
  static char const* type() { return std::is_same_v<T, float> ? "mobility" : "m/z"; }
};

}  // namespace qarn::algorithm::cluster_deisotoping
