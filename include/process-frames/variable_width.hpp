#pragma once

#include <qarn/diag/throw.hpp>

#include <cmath>
#include <cstddef>
#include <limits>
#include <stdexcept>
#include <vector>

namespace qarn::algorithm {

/// The smoothing-window widths of a time-of-flight profile: consecutive index ranges
/// [start, end] (end inclusive), each with an odd window width; widths grow with the index as a
/// time-of-flight peak's width does. Kept both as entries and as three parallel vectors.
template <class T = std::size_t>
struct variableWidth {
  struct oneWidth {
    T start = 0;
    T end = 0;
    T width = 0;
    bool operator==(oneWidth const&) const = default;
  };

  std::vector<T> starts;
  std::vector<T> ends;
  std::vector<T> widths;
  std::vector<oneWidth> entries;

  /// Largest window width the table may use.
  static constexpr T maximumWidth = 201;

  /// Rebuilds the table for indices 0 to n - 1. The expected FWHM in index units reaches w at
  /// index w * 2 * resolution * factor + (C0 - timeDelay) / timeBase; width w (1, 3, 5, ...) is
  /// used from the end of the previous range up to that index. The last range may end beyond
  /// n - 1. Throws std::runtime_error "setWidths() reached maximum width." when width 201 does
  /// not reach n, and std::invalid_argument when the constants give no finite index (a zero time
  /// base, for instance).
  void setWidths(std::size_t n, double C0, double timeDelay, double timeBase, double resolution, double factor) {
    starts.clear();
    ends.clear();
    widths.clear();
    entries.clear();
    if (n == 0) return;
    double const base = (C0 - timeDelay) / timeBase;
    double const step = 2.0 * resolution * factor;
    if (!std::isfinite(base) || !std::isfinite(step))
      QARN_THROW(std::invalid_argument("setWidths(): time-of-flight constants give no finite peak-width table"));
    // Largest end that can be stored; beyond it every later index is covered anyway.
    double const endLimit = static_cast<double>(std::numeric_limits<T>::max() / 2);
    T start = 0;
    for (T w = 1; w <= maximumWidth && start < n; w += 2) {
      double const v = static_cast<double>(w) * step + base;
      if (!std::isfinite(v))
        QARN_THROW(std::invalid_argument("setWidths(): time-of-flight constants give no finite peak-width table"));
      if (v < 0) continue;
      T const e = v >= endLimit ? static_cast<T>(endLimit) : static_cast<T>(std::floor(v));
      if (e < start) continue;
      entries.push_back(oneWidth{start, e, w});
      starts.push_back(start);
      ends.push_back(e);
      widths.push_back(w);
      start = e + 1;
    }
    if (start < n) QARN_THROW(std::runtime_error("setWidths() reached maximum width."));
  }

  bool empty() const { return entries.empty(); }
};

}  // namespace qarn::algorithm
