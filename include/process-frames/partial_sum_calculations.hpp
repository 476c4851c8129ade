#pragma once

#include <process-frames/variable_width.hpp>
#include <qarn/diag/throw.hpp>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <vector>

namespace qarn::algorithm {

/// One range of profile positions [first, last] whose smoothing window has half width `h`, and
/// the half width `q` - 1 of its area window (q = max(3, h + 1)).
struct WindowRange {
  std::int64_t first = 0;
  std::int64_t last = 0;
  std::int64_t h = 0;
  std::int64_t q = 0;
};

/// The ranges of profile positions for which the first stage of the summed-profile peak finder
/// computes a slope and an area, for a profile of `count` values whose element 0 lies at TOF index
/// `offset`: in ascending order, one per width-table entry that covers part of the profile and
/// whose window fits there (positions j with j - h - 1 >= 0 and j + h + 2 < count, j >= 2), up to
/// the first entry without such positions. Every position outside them gets 0. Returns false when
/// some window of the table is wider than the profile (2h + 3 > count): then every position gets
/// 0, whatever `visit` saw. Throws std::invalid_argument for an empty width table.
template <class T, class Visit>
bool forEachWindowRange(variableWidth<T> const& table, std::size_t count, std::size_t offset, Visit&& visit) {
  if (table.entries.empty()) QARN_THROW(std::invalid_argument("partial_sum_calculations(): empty width table"));
  auto const n = static_cast<std::int64_t>(count);
  auto const off = static_cast<std::int64_t>(std::min<std::size_t>(offset, INT64_MAX / 4));
  bool first = true;
  for (auto const& entry : table.entries) {
    auto const h = static_cast<std::int64_t>(entry.width / 2);
    if (2 * h + 3 > n) return false;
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
    if (hi < j0) return true;
    visit(WindowRange{j0, hi, h, std::max(std::int64_t{3}, h + 1)});
  }
  return true;
}

/// The slope and the window area at profile position j from the running sums ws (ws[k] = the sum
/// of y[0..k]) of one window range: (ws[j+h+1] + ws[j-h-1] - 2 ws[j]) / (h + 1) and
/// ws[j+q-1] - ws[j-q+1]. `ws` is anything indexable by the position.
template <class Sums>
inline void windowValues(Sums const& ws, std::int64_t j, WindowRange const& range, double& difference, double& area) {
  double const norm = static_cast<double>(range.h + 1);
  difference = (ws[j + range.h + 1] + ws[j - range.h - 1] - 2.0 * ws[j]) / norm;
  area = ws[j + range.q - 1] - ws[j - range.q + 1];
}

/// First stage of the summed-profile peak finder: running sums of the profile y (its element 0
/// at TOF index `offset`) and, for every index j whose window of width w = 2h + 1 (from the width
/// table) fits into the profile (forEachWindowRange):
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

  double const* const sums = ws.data();
  bool const fits = forEachWindowRange(table, count, offset, [&](WindowRange const& range) {
    for (std::int64_t j = range.first; j <= range.last; ++j) {
      auto const u = static_cast<std::size_t>(j);
      windowValues(sums, j, range, differences[u], areas[u]);
    }
  });
  if (!fits) {
    std::fill_n(differences.begin(), count, 0.0);
    std::fill_n(areas.begin(), count, 0.0);
  }
}

}  // namespace qarn::algorithm
