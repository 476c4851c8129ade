#pragma once

#include <calibration-core/transformation/i_calibration_transformator.hpp>
#include <qarn/diag/throw.hpp>

#include <boost/shared_ptr.hpp>

#include <cmath>
#include <limits>
#include <stdexcept>
#include <type_traits>
#include <utility>
#include <vector>

namespace qarn::io::mavo::helper {

/// The raw index of an m/z window bound: the transformation's fractional index truncated toward
/// zero when it is positive (clamped to the largest I), 0 for every other result (zero, negative,
/// not a number).
template <class I>
  requires std::is_integral_v<I>
I indexBoundFromMZ(qarn::calibration::ICalibrationTransformator const& transformator, double mz) {
  double const d = transformator.MassToDIndex(mz);
  if (!(d > 0.0)) return I(0);
  if (d >= static_cast<double>(std::numeric_limits<I>::max())) return std::numeric_limits<I>::max();
  return static_cast<I>(d);
}

/// Appends the index window [first, last] to `windows`, or extends the last window to `last`
/// when that window reaches `first` (its last index is at or beyond it).
template <class I>
void appendMergedIndexWindow(std::vector<std::pair<I, I>>& windows, I first, I last) {
  if (!windows.empty() && windows.back().second >= first) {
    windows.back().second = last;
    return;
  }
  windows.emplace_back(first, last);
}

/// Replaces `indexWindows` with the raw-index windows of the m/z windows `mzWindows` (in the
/// given order, expected ascending; nothing is sorted), merged as they are converted. An empty
/// transformation pointer throws std::invalid_argument.
template <class I>
void indexRangesFromMZ(std::vector<std::pair<double, double>> const& mzWindows,
                       boost::shared_ptr<qarn::calibration::ICalibrationTransformator const> const& transformator,
                       std::vector<std::pair<I, I>>& indexWindows) {
  indexWindows.clear();
  if (mzWindows.empty()) return;
  if (!transformator) QARN_THROW(std::invalid_argument("indexRangesFromMZ(): need non-null trafo"));
  for (auto const& [low, high] : mzWindows)
    appendMergedIndexWindow(indexWindows, indexBoundFromMZ<I>(*transformator, low),
                            indexBoundFromMZ<I>(*transformator, high));
}

}  // namespace qarn::io::mavo::helper
