/*
 * Sums a frame's points over its scans, but only inside index windows around the reference masses,
 * and picks peaks from the resulting profiles. The m/z windows are turned into integer index
 * windows, summed in 64 bits into one flat buffer, narrowed to int window by window and handed to
 * the peak finder. The finder takes its time constants from the transformator given at
 * construction, while the window limits come from the one passed to selectiveProjection, so the
 * two need to describe the same calibration.
 */
#include <lcms-calibration/selective_projection.hpp>

#include <lcms-calibration/detail/calibrant_windows.hpp>

#include <calibration-core/interfaces/constants/functional_tof1.hpp>
#include <calibration-core/interfaces/constants/functional_tof2.hpp>
#include <calibration-core/interfaces/constants/physical_tof.hpp>
#include <process-frames/index_ranges_from_mz.hpp>
#include <qarn/diag/throw.hpp>

#include <boost/pointer_cast.hpp>

#include <algorithm>
#include <limits>
#include <stdexcept>

namespace qarn::algorithm {

namespace {

[[noreturn]] void throwWrongTransformatorType() {
  QARN_THROW(std::runtime_error("wrong transformator type, only TOF1 and TOF2 are OK"));
}

// Called from the constructor's initializer list, so an unsuitable transformator throws before any
// object exists.
NewSPF<std::vector<int>> makeFinder(calibration::ICalibrationTransformatorConstPtr const& transformator,
                                    double resolution) {
  if (!transformator) QARN_THROW(std::invalid_argument("SelectiveProjection: need non-null trafo"));
  auto const physical =
      boost::dynamic_pointer_cast<calibration::ICalibrationConstantsPhysicalTOF>(transformator->GetPhysicalConstants());
  if (!physical) throwWrongTransformatorType();
  double const timeBase = physical->GetTimeBase();
  double const timeDelay = physical->GetTimeDelay();
  auto const functional = transformator->GetFunctionalConstants();
  // Stays 0 for TOF2, whose functional constants are checked for their type but not read.
  double c0 = 0.0;
  if (auto const tof1 = boost::dynamic_pointer_cast<calibration::ICalibrationConstantsFunctionalTOF1>(functional)) {
    c0 = tof1->GetC0();
  } else if (!boost::dynamic_pointer_cast<calibration::ICalibrationConstantsFunctionalTOF2>(functional)) {
    throwWrongTransformatorType();
  }
  return NewSPF<std::vector<int>>(c0, timeDelay, timeBase, resolution);
}

}  // namespace

SelectiveProjection<DataFrame<int, int>>::SelectiveProjection(
    calibration::ICalibrationTransformatorConstPtr const& transformator, double resolution)
    : finder_(makeFinder(transformator, resolution)) {}

// Units other than points and ppm are handled as an absolute tolerance.
void SelectiveProjection<DataFrame<int, int>>::mzWindows(MassToleranceUnit::Type unit, double tolerance,
                                                         std::vector<std::vector<double>> const& referenceLists,
                                                         std::vector<std::pair<double, double>>& windows) {
  if (unit == MassToleranceUnit::points) QARN_THROW(std::runtime_error("points not supported for mzRangeUnit"));
  using Ranges = utils::MZRangesFromReferenceLists;
  Ranges::mz_ranges_from_reference_lists(unit == MassToleranceUnit::ppm ? Ranges::ppm : Ranges::absolute, tolerance,
                                         referenceLists, windows);
}

// Windows include both ends, and window w owns sums[starts[w]] up to, but not including,
// sums[starts[w + 1]]. Windows {10, 12} and {20, 21} give starts {0, 3, 5} and five sums. An
// inverted window takes no space but keeps its entry in starts, so the numbering holds.
void SelectiveProjection<DataFrame<int, int>>::projectWindows(Frame const& frame,
                                                              std::vector<std::pair<int, int>> const& windows,
                                                              std::vector<std::size_t>& starts,
                                                              std::vector<std::int64_t>& sums) {
  starts.clear();
  std::size_t total = 0;
  for (auto const& [first, last] : windows) {
    starts.push_back(total);
    // Widened before subtracting, because the distance between two int limits may not fit an int.
    if (last >= first) total += static_cast<std::size_t>(static_cast<std::int64_t>(last) - first + 1);
  }
  // The closing entry gives the last window an end, so its length can be computed like the others.
  starts.push_back(total);
  // Resets the whole buffer, which callers reuse from frame to frame.
  sums.assign(total, 0);
  // Scan by scan, so that a scan's points stay in cache while all windows are summed; windows
  // ascend, so each search starts where the previous window ended.
  for (std::size_t s = 0; s < frame.numScans(); ++s) {
    auto const [xs, ys] = frame.getScan(s);
    auto from = xs.begin();
    for (std::size_t w = 0; w < windows.size(); ++w) {
      auto const [first, last] = windows[w];
      if (last < first) continue;
      // A window holds few points of a scan: walk them instead of searching the window's end.
      auto it = std::lower_bound(from, xs.end(), first);
      std::int64_t* const windowSums = sums.data() + starts[w];
      // The distance from the window's first index selects the slot: index 21 in window {20, 21}
      // goes to slot 1 of that window.
      for (; it != xs.end() && *it <= last; ++it)
        windowSums[static_cast<std::int64_t>(*it) - first] += ys[static_cast<std::size_t>(it - xs.begin())];
      // Points already walked are not looked at again, so windows must not overlap; a shared point
      // would count only for the earlier one.
      from = it;
    }
  }
}

// Clamps where a plain cast could turn a large sum negative: 3000000000 becomes 2147483647.
void SelectiveProjection<DataFrame<int, int>>::saturate(std::int64_t const* sums, std::size_t count,
                                                        std::vector<int>& profile) {
  constexpr std::int64_t high = std::numeric_limits<int>::max();
  constexpr std::int64_t low = std::numeric_limits<int>::min();
  profile.resize(count);
  for (std::size_t i = 0; i < count; ++i) profile[i] = static_cast<int>(std::clamp(sums[i], low, high));
}

// Single-window form of projectWindows; an inverted window leaves both outputs empty.
void SelectiveProjection<DataFrame<int, int>>::project(Frame const& frame, int first, int last,
                                                       std::vector<std::int64_t>& sums, std::vector<int>& profile) {
  std::vector<std::size_t> starts;
  projectWindows(frame, {{first, last}}, starts, sums);
  saturate(sums.data(), sums.size(), profile);
}

// Appends to positions and intensities without clearing them, so the caller has to empty them
// between frames.
void SelectiveProjection<DataFrame<int, int>>::selectiveProjection(
    Frame const& frame, calibration::ICalibrationTransformator const& transformator, MassToleranceUnit::Type unit,
    double tolerance, std::vector<std::vector<double>> const& referenceLists, std::vector<double>& positions,
    std::vector<float>& intensities) {
  // Work buffers of this thread, kept between windows and frames.
  static thread_local std::vector<std::pair<double, double>> mzWindowList;
  static thread_local std::vector<std::pair<int, int>> indexWindows;
  static thread_local std::vector<std::size_t> starts;
  static thread_local std::vector<std::int64_t> sums;
  static thread_local std::vector<int> profile;

  mzWindows(unit, tolerance, referenceLists, mzWindowList);
  // The loop below adds to this buffer, so windows from the previous call on this thread have to
  // go first.
  indexWindows.clear();
  for (auto const& [low, high] : mzWindowList)
    io::mavo::helper::appendMergedIndexWindow(indexWindows, io::mavo::helper::indexBoundFromMZ<int>(transformator, low),
                                              io::mavo::helper::indexBoundFromMZ<int>(transformator, high));
  projectWindows(frame, indexWindows, starts, sums);

  for (std::size_t w = 0; w < indexWindows.size(); ++w) {
    // A window turned around by a transformation that does not increase with m/z holds nothing.
    if (indexWindows[w].second < indexWindows[w].first) continue;
    saturate(sums.data() + starts[w], starts[w + 1] - starts[w], profile);
    // The window's first index goes along because the profile itself starts at 0; positions are on
    // the frame's index axis, which submitFloat relies on when it converts them to m/z.
    finder_.detectPeaks(profile, static_cast<std::size_t>(indexWindows[w].first), [&](double position, float intensity) {
      positions.push_back(position);
      intensities.push_back(intensity);
    });
  }
}

}  // namespace qarn::algorithm
