#pragma once

#include <cluster-deisotoping/misc/helper.hpp>
#include <cluster-deisotoping/raster/raster.hpp>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>

namespace qarn::algorithm::cluster_deisotoping {

/// The cells of one image axis on a raster axis: `count` cells from `offset`, cut at the axis'
/// last cell; empty when the image starts beyond the axis. Values are looked up among these
/// cells only, open below and closed above, by binary search.
struct ImageCells {
  Raster1D<float> const& axis;
  std::uint64_t offset;
  std::uint64_t end;

  ImageCells(Raster1D<float> const& a, std::uint64_t off, std::int64_t count)
      : axis(a),
        offset(off),
        end(std::min<std::uint64_t>(off + static_cast<std::uint64_t>(std::max<std::int64_t>(count, 0)), a.size())) {}

  bool empty() const { return end <= offset; }
  /// The lower edge of the first cell and the upper edge of the last: the image's extent.
  float lower() const { return axis.lowerEdge(offset); }
  float upper() const { return axis.upperBounds[end - 1]; }
  /// lower < v ≤ upper.
  bool holds(float v) const { return !empty() && lower() < v && v <= upper(); }
  /// The index, counted from `offset`, of the first cell whose upper edge is at least `v`; a
  /// logic error "error in Raster1D::getOffset" when there is none.
  int indexOf(float v) const {
    auto const first = axis.upperBounds.begin() + static_cast<std::ptrdiff_t>(offset);
    auto const last = axis.upperBounds.begin() + static_cast<std::ptrdiff_t>(std::max(end, offset));
    auto const it = std::lower_bound(first, last, v);
    if (it == last) throwLogic("error in Raster1D::getOffset");
    return static_cast<int>(it - first);
  }
  /// The index of the cell holding `v`; none when the image does not hold it.
  std::optional<int> find(float v) const {
    if (!holds(v)) return std::nullopt;
    return indexOf(v);
  }
};

}  // namespace qarn::algorithm::cluster_deisotoping
