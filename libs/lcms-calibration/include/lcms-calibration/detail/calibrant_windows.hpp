#pragma once

#include <lcms-calibration/lcms_calibration_tables.hpp>
#include <lcms-calibration/mass_tolerance.hpp>

#include <datastructures/closed_interval.hpp>

#include <qarn/logging/logger.hpp>

#include <cstdint>
#include <span>
#include <utility>
#include <vector>

namespace qarn::algorithm::details_lcmscalibration {

/// The first and last spectrum whose retention time lies in [window.first, window.second]
/// (compared as doubles). False for an empty column, and with an ERROR line for a start above the
/// end, a window after the run or a window between two spectra; `indices` is then unchanged.
bool indicesOfCalibrantWindow(qarn::logging::Logger& logger, std::span<float const> rt,
                              std::pair<double, double> const& window, std::pair<std::uint64_t, std::uint64_t>& indices);

/// Appends [m - t, m + t] for every reference mass m, t the absolute tolerance at m. A tolerance in
/// points throws the runtime error of absoluteToleranceForMass.
void intervalsForReferencePeaks(std::vector<double> const& referenceMasses, MassTolerance<double> const& tolerance,
                                std::vector<ClosedInterval<double>>& intervals);

/// The calibrant peaks of every reference mass averaged, one output row per table, in order: m/z
/// and index weighted by intensity, the largest intensity, and the standard deviation of the
/// weighted mean m/z (NaN below two peaks). An empty table gives NaN in every column (the RT
/// column of the second form is left 0).
void averagePeaksForPrimaryCalibration(std::vector<CalibrantPeakTable> const& calibrants, AveragedCalibrantTable& out);
void averagePeaksForPrimaryCalibration(std::vector<CalibrantPeakTable> const& calibrants, AveragedCalibrantTableRT& out);

}  // namespace qarn::algorithm::details_lcmscalibration

namespace qarn::algorithm::utils {

/// Merged m/z windows around all reference masses of all lists.
struct MZRangesFromReferenceLists {
  enum MZRangeUnit : std::int32_t { absolute = 0, ppm = 1 };

  /// Replaces `ranges` by disjoint windows in ascending order: every mass gets the half width
  /// width / 2 (absolute) or width * 5e-7 * m (ppm); a window that reaches the previous one extends
  /// it.
  static void mz_ranges_from_reference_lists(MZRangeUnit unit, double width,
                                             std::vector<std::vector<double>> const& referenceLists,
                                             std::vector<std::pair<double, double>>& ranges);
};

}  // namespace qarn::algorithm::utils

namespace qarn::math {

/// Cochran's approximation of the squared standard error of the weighted mean of `x` with weights
/// `w`. Fewer than two values throw std::logic_error "weightedVarianceOfMean: x.size() must be > 1";
/// then a different number of weights "weightedVarianceOfMean: x.size() != w.size()".
double weightedVarianceOfMeanCochran(std::span<double const> x, std::span<float const> w);

}  // namespace qarn::math
