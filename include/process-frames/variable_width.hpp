#pragma once

#include <cstddef>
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
  /// Compiled for std::size_t.
  void setWidths(std::size_t n, double C0, double timeDelay, double timeBase, double resolution, double factor);

  bool empty() const { return entries.empty(); }
};

}  // namespace qarn::algorithm
