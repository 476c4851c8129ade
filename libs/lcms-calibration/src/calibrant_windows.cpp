/*
 * Supplies the numeric groundwork for selecting calibrants: it maps a retention time window to
 * spectrum indices, builds m/z intervals around reference masses, and averages matched peaks
 * weighted by intensity. Interval k and average row k always belong to input k, and callers rely
 * on that alignment. Empty input tables therefore still yield a row, filled with NaN. The
 * uncertainty of an average comes from the weighted variance function at the end.
 */
#include <lcms-calibration/detail/calibrant_windows.hpp>

#include <qarn/diag/throw.hpp>
#include <qarn/logging/logger_stream.hpp>

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>

namespace qarn::algorithm::details_lcmscalibration {

using qarn::logging::Level;
using qarn::logging::LoggerStream;

// Finds the first and last spectrum inside the window by binary search, so rt must be ascending.
// On failure it returns false and leaves indices untouched; an empty rt fails without a log entry.
bool indicesOfCalibrantWindow(qarn::logging::Logger& logger, std::span<float const> rt,
                              std::pair<double, double> const& window, std::pair<std::uint64_t, std::uint64_t>& indices) {
  if (rt.empty()) return false;
  double const start = window.first;
  double const end = window.second;
  if (start > end) {
    LoggerStream(logger, Level::ERROR) << "RTStart " << start << " must be < RTEnd " << end;
    return false;
  }
  auto const below = [](float x, double v) { return static_cast<double>(x) < v; };
  auto const firstIt = std::lower_bound(rt.begin(), rt.end(), start, below);
  if (firstIt == rt.end()) {
    LoggerStream(logger, Level::ERROR)
        << "No calibrant spectra found because the defined RT window is not within the LCMS time scale";
    return false;
  }
  // The first spectrum at or after the start already lies past the end, so the window falls
  // between two spectra or before the first one.
  if (static_cast<double>(*firstIt) > end) {
    LoggerStream(logger, Level::ERROR)
        << "No calibrant spectra found because the defined RT window is too narrow and doesn't contain a spectrum";
    return false;
  }
  auto lastIt = std::lower_bound(firstIt, rt.end(), end, below);
  if (lastIt == rt.end()) lastIt = rt.end() - 1;
  // The search gives the first time not below the end, which may lie outside. For times 1, 2, 3, 4
  // and window 1.5 to 3.5 it finds 4 and steps back to 3, giving indices 1 and 2. The step cannot
  // pass firstIt, whose time is within the window.
  if (static_cast<double>(*lastIt) > end) --lastIt;
  indices = {static_cast<std::uint64_t>(firstIt - rt.begin()), static_cast<std::uint64_t>(lastIt - rt.begin())};
  return true;
}

// Appends without clearing, so the caller passes an empty vector if positions are to match the
// reference masses.
void intervalsForReferencePeaks(std::vector<double> const& referenceMasses, MassTolerance<double> const& tolerance,
                                std::vector<ClosedInterval<double>>& intervals) {
  for (double const m : referenceMasses) {
    double const t = absoluteToleranceForMass(tolerance, m);
    intervals.emplace_back(m - t, m + t);
  }
}

namespace {

/// The averages of one table, in the order sd, m/z, index, intensity.
struct Average {
  double sd, mz, index;
  float intensity;
};

// Weights m/z and index by intensity: 500.000 with weight 1 and 500.004 with weight 3 average to
// 500.003. The intensity reported is the maximum, not a mean.
Average averageOf(CalibrantPeakTable const& table) {
  double const nan = std::numeric_limits<double>::quiet_NaN();
  if (table.empty()) return {nan, nan, nan, std::numeric_limits<float>::quiet_NaN()};
  auto const& mz = table.getColumn<tags::MZ>();
  auto const& index = table.getColumn<tags::Index>();
  auto const& intensity = table.getColumn<tags::Intensity>();
  double sumW = 0.0, sumMz = 0.0, sumIndex = 0.0;
  float maxIntensity = intensity[0];
  for (std::size_t i = 0; i < table.size(); ++i) {
    double const w = intensity[i];
    sumW += w;
    sumMz += w * mz[i];
    sumIndex += w * index[i];
    maxIntensity = std::max(maxIntensity, intensity[i]);
  }
  // A single peak has no spread and the variance function throws below two values, so NaN stands
  // for an unknown uncertainty.
  double const sd = table.size() >= 2 ? std::sqrt(qarn::math::weightedVarianceOfMeanCochran(mz, intensity)) : nan;
  return {sd, sumMz / sumW, sumIndex / sumW, maxIntensity};
}

}  // namespace

void averagePeaksForPrimaryCalibration(std::vector<CalibrantPeakTable> const& calibrants, AveragedCalibrantTable& out) {
  out.clear();
  out.reserve(calibrants.size());
  for (CalibrantPeakTable const& table : calibrants) {
    Average const a = averageOf(table);
    out.push_back(AveragedCalibrantTable::row_type(a.sd, a.mz, a.index, a.intensity));
  }
}

// Same averages with a retention time column, which is set to 0 and not averaged.
void averagePeaksForPrimaryCalibration(std::vector<CalibrantPeakTable> const& calibrants, AveragedCalibrantTableRT& out) {
  out.clear();
  out.reserve(calibrants.size());
  for (CalibrantPeakTable const& table : calibrants) {
    Average const a = averageOf(table);
    out.push_back(AveragedCalibrantTableRT::row_type(a.sd, 0.0, a.mz, a.index, a.intensity));
  }
}

}  // namespace qarn::algorithm::details_lcmscalibration

namespace qarn::algorithm::utils {

// Builds one window per mass over all lists and joins those that touch or overlap. With an
// absolute width of 2, the masses 100, 101.5 and 110 give 99 to 102.5 and 109 to 111.
void MZRangesFromReferenceLists::mz_ranges_from_reference_lists(MZRangeUnit unit, double width,
                                                                std::vector<std::vector<double>> const& referenceLists,
                                                                std::vector<std::pair<double, double>>& ranges) {
  ranges.clear();
  std::vector<double> masses;
  for (auto const& list : referenceLists) masses.insert(masses.end(), list.begin(), list.end());
  std::sort(masses.begin(), masses.end());
  for (double const m : masses) {
    // The width is the full window, so half goes to each side. In the relative case it is in ppm:
    // 10 at mass 1000 gives 0.005 per side.
    double const half = unit == absolute ? width * 0.5 : width * 5e-7 * m;
    // Sorting makes it enough to compare with the last range only.
    if (!ranges.empty() && m - half <= ranges.back().second)
      ranges.back().second = m + half;
    else
      ranges.emplace_back(m - half, m + half);
  }
}

}  // namespace qarn::algorithm::utils

namespace qarn::math {

// Variance of a weighted mean, not of the single values. With equal weights it reduces to the
// sample variance divided by n: values 1 and 3 give 2 / 2 = 1. Fewer than two values or unequal
// lengths throw a logic_error.
double weightedVarianceOfMeanCochran(std::span<double const> x, std::span<float const> w) {
  std::size_t const n = x.size();
  if (n < 2) QARN_THROW(std::logic_error("weightedVarianceOfMean: x.size() must be > 1"));
  if (w.size() != n) QARN_THROW(std::logic_error("weightedVarianceOfMean: x.size() != w.size()"));
  double sumW = 0.0, sumWX = 0.0;
  for (std::size_t i = 0; i < n; ++i) {
    sumW += w[i];
    sumWX += static_cast<double>(w[i]) * x[i];
  }
  double const xBar = sumWX / sumW;
  double const wBar = sumW / static_cast<double>(n);
  double sumEE = 0.0, sumED = 0.0, sumDD = 0.0;
  for (std::size_t i = 0; i < n; ++i) {
    double const d = w[i] - wBar;
    double const e = w[i] * x[i] - wBar * xBar;
    sumEE += e * e;
    sumED += e * d;
    sumDD += d * d;
  }
  double const nd = static_cast<double>(n);
  return nd / ((nd - 1.0) * sumW * sumW) * (sumEE - 2.0 * xBar * sumED + xBar * xBar * sumDD);
}

}  // namespace qarn::math
