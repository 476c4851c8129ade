#pragma once

#include <algorithm>
#include <array>
#include <cmath>

namespace qarn::algorithm::timsclustering {

/// Gaussian weights exp(-d²/2) from a 2000-entry table over d² in [0, 3 s²) (the corner of a
/// box of ±s standard deviations), without interpolation; beyond the table exp is computed.
struct FastExp {
  static constexpr int size = 2000;
  std::array<double, size> table{};
  double scale = 0;

  /// s: the larger of the window half-widths, in standard deviations.
  explicit FastExp(double s) : scale(2000.0 / (3.0 * s * s)) {
    for (int i = 0; i < size; ++i) table[static_cast<std::size_t>(i)] = std::exp(-0.5 * i / scale);
  }

  /// Weight of the squared distance d2: table[i], i = scale * d2 truncated, when 0 <= i < 2000;
  /// otherwise (beyond, negative, not representable) exp(-d2 / 2).
  // Inline: called per point.
  double operator()(double d2) const {
    double const x = scale * d2;
    if (x > -1.0 && x < 2000.0) return table[static_cast<std::size_t>(static_cast<int>(x))];
    return std::exp(-0.5 * d2);
  }
};

}  // namespace qarn::algorithm::timsclustering
