#pragma once

#include <lcms-calibration/mass_tolerance_unit.hpp>

#include <calibration-core/transformation/i_calibration_transformator.hpp>
#include <datastructures/data_frame.hpp>
#include <process-frames/new_spf.hpp>

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace qarn::algorithm {

/// Peak picking of a frame restricted to narrow windows around reference masses: the frame is
/// projected onto the time-of-flight index axis only inside those windows (intensities of all
/// scans summed per index) and each window's projection goes through the sum peak finder, whose
/// window widths follow the time-of-flight peak width at the given resolution.
///
/// One object serves one frame's transformation; it is not safe for concurrent use.
template <class Frame>
class SelectiveProjection;

template <>
class SelectiveProjection<DataFrame<int, int>> {
public:
  using Frame = DataFrame<int, int>;

  /// Builds the sum peak finder from the transformation's c0 (0 for second-generation constants),
  /// time delay and time base, and `resolution`. A transformation that is not a first- or
  /// second-generation time-of-flight one (functional or physical constants of another kind)
  /// throws std::runtime_error "wrong transformator type, only TOF1 and TOF2 are OK".
  SelectiveProjection(calibration::ICalibrationTransformatorConstPtr const& transformator, double resolution);

  /// Appends position (fractional index) and intensity of every peak found inside the windows
  /// around the reference masses to `positions` and `intensities`, in ascending index order. The
  /// tolerance is the full window width (ppm of the mass, or Da); windows that overlap in m/z or
  /// in index are merged. A tolerance in points throws std::runtime_error "points not supported
  /// for mzRangeUnit". Per-index sums are 64-bit; a sum beyond the 32-bit range reaches the peak
  /// finder as the largest 32-bit value (saturated), never wrapped.
  void selectiveProjection(Frame const& frame, calibration::ICalibrationTransformator const& transformator,
                           MassToleranceUnit::Type unit, double tolerance,
                           std::vector<std::vector<double>> const& referenceLists, std::vector<double>& positions,
                           std::vector<float>& intensities);

  /// The merged m/z windows of the reference lists (ascending), as used by selectiveProjection.
  static void mzWindows(MassToleranceUnit::Type unit, double tolerance,
                        std::vector<std::vector<double>> const& referenceLists,
                        std::vector<std::pair<double, double>>& windows);

  /// The per-index sums of the points of `frame` with first <= x <= last (last - first + 1
  /// values), saturated to the 32-bit range, into `profile`.
  static void project(Frame const& frame, int first, int last, std::vector<std::int64_t>& sums,
                      std::vector<int>& profile);

  /// The 64-bit per-index sums of all `windows` (ascending, each [first, last]) in one pass over
  /// the scans: window w occupies sums[starts[w] .. starts[w + 1]). A window with last < first
  /// gets no sums.
  static void projectWindows(Frame const& frame, std::vector<std::pair<int, int>> const& windows,
                             std::vector<std::size_t>& starts, std::vector<std::int64_t>& sums);

  /// `count` sums as 32-bit profile values, saturated at the limits of int.
  static void saturate(std::int64_t const* sums, std::size_t count, std::vector<int>& profile);

  NewSPF<std::vector<int>> const& sumPeakFinder() const { return finder_; }

private:
  NewSPF<std::vector<int>> finder_;
};

}  // namespace qarn::algorithm
