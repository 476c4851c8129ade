#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace qarn::algorithm::cluster_deisotoping {

/// One axis of the raster: cell k spans (upperBounds[k - 1], upperBounds[k]], cell 0 starts at
/// lowerBound. A value belongs to the first cell whose upper bound is at least the value.
template <class T>
struct Raster1D {
  /// Upper bound of each cell, ascending.
  std::vector<T> upperBounds;
  /// Lower bound of the first cell; 0 while the axis is empty.
  T lowerBound{};

  std::size_t size() const { return upperBounds.size(); }
  /// The lower edge of cell k (< size()).
  T lowerEdge(std::size_t k) const { return k == 0 ? lowerBound : upperBounds[k - 1]; }
  /// The first cell at or after `from` whose upper bound is at least `v`; size() when there is
  /// none (the value lies beyond the axis).
  std::size_t cellOf(T v, std::size_t from = 0) const {
    from = std::min(from, upperBounds.size());
    return static_cast<std::size_t>(
        std::lower_bound(upperBounds.begin() + static_cast<std::ptrdiff_t>(from), upperBounds.end(), v) -
        upperBounds.begin());
  }

  /// Where a forward-only cursor at `cursor` lands for `value`: the first cell up to `last`
  /// (< size()) whose upper bound is at least the value, or `last`; never before `cursor`. The
  /// same as stepping forward while not at `last` and the upper bound is below the value, but by
  /// galloping, so that a long way costs a few probes and a short one one or two.
  std::size_t advance(std::size_t cursor, std::size_t last, T value) const {
    if (cursor >= last || !(upperBounds[cursor] < value)) return cursor;
    // upperBounds[low] < value; the answer lies in (low, high].
    std::size_t low = cursor;
    std::size_t step = 1;
    std::size_t high = low + step;
    while (high < last && upperBounds[high] < value) {
      low = high;
      step *= 2;
      high = low + step;
    }
    high = std::min(high, last);
    while (high - low > 1) {
      std::size_t const middle = low + (high - low) / 2;
      if (upperBounds[middle] < value)
        low = middle;
      else
        high = middle;
    }
    return high;
  }

  bool operator==(Raster1D const&) const = default;
};

/// The global grid of one ion-mobility deisotoping run: retention time (in the store's unit),
/// mobility and m/z. Filled once before any cluster is rasterised, then shared read-only by
/// every raster cluster of the run.
struct Raster {
  Raster1D<float> rt;
  Raster1D<float> mob;
  Raster1D<double> mz;
  /// Frames per retention-time cell with which `rt` was built; set by the creator.
  std::int32_t voxelSzRt = 0;

  bool operator==(Raster const&) const = default;
};

}  // namespace qarn::algorithm::cluster_deisotoping
