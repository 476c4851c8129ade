#pragma once

#include <process-frames/variable_width.hpp>
#include <qarn/diag/throw.hpp>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <vector>

namespace qarn::algorithm {

/// First stage of the summed-profile peak finder: running sums of the profile y (its element 0
/// at TOF index `offset`) and, for every index j whose window of width w = 2h + 1 (from the width
/// table) fits into the profile:
///   differences[j] = mean of y[j+1..j+h+1] - mean of y[j-h..j]  (positive while the profile rises)
///   areas[j]       = sum of y[j-q+2..j+q-1], q = max(3, h + 1).
/// Indices whose window does not fit, at both ends, are 0. The three working vectors grow to at
/// least `count` elements and are reused between calls.
///
/// Throws std::invalid_argument "there are less y values than specified" when y holds fewer than
/// `count` values, and for an empty width table.
template <class Y, class T>
void partial_sum_calculations(Y const& y, std::size_t count, std::size_t offset, variableWidth<T> const& table,
                              std::vector<double>& ws, std::vector<double>& differences, std::vector<double>& areas) {
  if (y.empty()) return;
  if (y.size() < count) QARN_THROW(std::invalid_argument("there are less y values than specified"));
  if (table.entries.empty()) QARN_THROW(std::invalid_argument("partial_sum_calculations(): empty width table"));
  if (differences.size() < count) differences.resize(count, 0.0);
  if (areas.size() < count) areas.resize(count, 0.0);
  if (ws.size() < count) ws.resize(count, 0.0);
  // Values left from an earlier, longer profile must not leak into this one where no window fits.
  std::fill_n(differences.begin(), count, 0.0);
  std::fill_n(areas.begin(), count, 0.0);

  // 64-bit running sums: summed spectra exceed the 32-bit range.
  std::int64_t sum = 0;
  for (std::size_t k = 0; k < count; ++k) {
    sum += static_cast<std::int64_t>(y[k]);
    ws[k] = static_cast<double>(sum);
  }

  auto const n = static_cast<std::int64_t>(count);
  auto const off = static_cast<std::int64_t>(std::min<std::size_t>(offset, INT64_MAX / 4));
  bool first = true;
  for (auto const& entry : table.entries) {
    auto const h = static_cast<std::int64_t>(entry.width / 2);
    if (2 * h + 3 > n) {
      std::fill_n(differences.begin(), count, 0.0);
      std::fill_n(areas.begin(), count, 0.0);
      return;
    }
    auto const start = static_cast<std::int64_t>(std::min<std::size_t>(entry.start, INT64_MAX / 4));
    auto const end = static_cast<std::int64_t>(std::min<std::size_t>(entry.end, INT64_MAX / 4));
    // A range that ends before the profile's first index has nothing to compute; it must not end
    // the loop for the ranges that cover the profile.
    if (end < off) continue;
    std::int64_t const lo = first ? (start > off ? start - off - 1 : 0) : (start >= off ? start - off : 0);
    std::int64_t hi = std::min(end - off, n - 1);
    if (h + hi + 2 >= n) hi = n - h - 3;
    std::int64_t const j0 = std::max({std::int64_t{2}, h + 1, lo});
    first = false;
    if (hi < j0) return;
    std::int64_t const q = std::max(std::int64_t{3}, h + 1);
    double const norm = static_cast<double>(h + 1);
    for (std::int64_t j = j0; j <= hi; ++j) {
      auto const u = static_cast<std::size_t>(j);
      differences[u] = (ws[u + h + 1] + ws[u - h - 1] - 2.0 * ws[u]) / norm;
      areas[u] = ws[u + q - 1] - ws[u - q + 1];
    }
  }
}

}  // namespace qarn::algorithm
