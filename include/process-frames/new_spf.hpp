#pragma once

#include <calibration-core/transformation/i_calibration_transformator.hpp>
#include <calibration-core/utilities/tof_info.hpp>
#include <process-frames/local_maxima.hpp>
#include <process-frames/occupied_profile.hpp>
#include <process-frames/partial_sum_calculations.hpp>
#include <process-frames/run_peak_search.hpp>
#include <process-frames/variable_width.hpp>

#include <cstddef>
#include <utility>
#include <vector>

namespace qarn::algorithm {

/// Peak finder for summed integer profiles over time-of-flight indices. It smooths with windows
/// whose width follows the expected time-of-flight peak width (FWHM = index / (2 x resolution)
/// beyond the instrument's index origin (C0 - timeDelay) / timeBase), finds the maxima of the
/// smoothed profile and reports each as (fractional TOF index, height, area).
///
/// The width table is kept between calls and rebuilt, with 5000 indices of headroom, only when a
/// profile reaches beyond it. The working vectors are per thread and reused by every call on that
/// thread. One thread at a time per object.
template <class Profile = std::vector<int>>
class NewSPF {
public:
  NewSPF(double C0, double timeDelay, double timeBase, double resolution)
      : C0_(C0), timeDelay_(timeDelay), timeBase_(timeBase), resolution_(resolution) {}

  /// With the time-of-flight constants of `transformator` (getTofInfo's errors pass through).
  static NewSPF fromTransformator(calibration::ICalibrationTransformator const& transformator, double resolution) {
    double timeDelay = 0.0;
    double timeBase = 0.0;
    double c0 = 0.0;
    calibration::getTofInfo(transformator, timeDelay, timeBase, c0);
    return NewSPF(c0, timeDelay, timeBase, resolution);
  }

  /// Finds the peaks of `profile`, whose element 0 lies at TOF index `offset`, and hands each to
  /// `consumer(position (double), height (float), area (double))` in ascending position. Profiles
  /// shorter than 3 x (widest window + 1) are padded with that many zeros on both sides; positions
  /// are measured from the unpadded profile's first element. Errors of the width table
  /// (setWidths) pass through.
  template <class Consumer>
  void detectPeaks(Profile const& profile, std::size_t offset, Consumer&& consumer) {
    if (profile.empty()) return;
    std::size_t count = profile.size();
    cover(count + offset);
    static thread_local std::vector<typename Profile::value_type> yCopy;
    static thread_local std::vector<double> ws;
    static thread_local std::vector<double> differences;
    static thread_local std::vector<double> areas;

    std::size_t const wmax = widths_.entries.back().width;
    std::size_t pad = 3 * (wmax + 1);
    if (count < pad) {
      yCopy.assign(pad, 0);
      yCopy.insert(yCopy.end(), profile.begin(), profile.end());
      yCopy.insert(yCopy.end(), pad, 0);
      count += 2 * pad;
      partial_sum_calculations(yCopy, count, offset, widths_, ws, differences, areas);
      localMaxima(yCopy, count, differences, areas, widths_, pad, offset, consumer);
    } else {
      pad = 0;
      partial_sum_calculations(profile, count, offset, widths_, ws, differences, areas);
      localMaxima(profile, count, differences, areas, widths_, pad, offset, consumer);
    }
  }

  /// The peaks detectPeaks finds in the profile that `profile` holds, computed on its occupied
  /// index runs only (runPeakSearch): the same peaks, in the same order, with time in proportion
  /// to the occupied indices rather than to the profile's length. A profile shorter than the
  /// padding of detectPeaks is handed to detectPeaks as it is.
  template <class Consumer>
  void detectPeaksInRuns(OccupiedProfile<typename Profile::value_type> const& profile, Consumer&& consumer) {
    std::size_t const count = profile.size();
    std::size_t const offset = profile.offset();
    if (count == 0) return;
    cover(count + offset);
    std::size_t const wmax = widths_.entries.back().width;
    if (count < 3 * (wmax + 1)) {
      Profile const dense(profile.values().begin(), profile.values().begin() + static_cast<std::ptrdiff_t>(count));
      detectPeaks(dense, offset, consumer);
      return;
    }
    static thread_local RunPeakSearchBuffers buffers;
    runPeakSearch(profile.values(), profile.occupied(), count, offset, widths_, buffers, consumer);
  }

  double C0() const { return C0_; }
  double timeDelay() const { return timeDelay_; }
  double timeBase() const { return timeBase_; }
  double resolution() const { return resolution_; }
  /// Number of indices the width table covers (0 before the first profile).
  std::size_t coveredSize() const { return coveredSize_; }
  variableWidth<std::size_t> const& widthTable() const { return widths_; }

private:
  /// Rebuilds the width table, with 5000 indices of headroom, when `indices` reach beyond it.
  void cover(std::size_t indices) {
    if (coveredSize_ >= indices) return;
    std::size_t const covered = indices + 5000;
    widths_.setWidths(covered, C0_, timeDelay_, timeBase_, resolution_, 1.0);
    coveredSize_ = covered;
  }

  double C0_;
  double timeDelay_;
  double timeBase_;
  double resolution_;
  std::size_t coveredSize_ = 0;
  variableWidth<std::size_t> widths_;
};

/// The consumer of NewSPF::detectPeaks with which summed frames (DataFrame<int, int> projected
/// onto a profile) are peak-picked: appends position, height and area (as `Intensity`) of every
/// peak higher than the threshold to three parallel vectors.
template <class Frame, class Intensity = float>
class PeakDetectionForDataFrames {
public:
  PeakDetectionForDataFrames(Intensity threshold, std::vector<double>& positions, std::vector<Intensity>& heights,
                             std::vector<Intensity>& areas)
      : threshold_(threshold), positions_(&positions), heights_(&heights), areas_(&areas) {}

  /// The consumer for these vectors.
  static PeakDetectionForDataFrames detectPeaks(Intensity threshold, std::vector<double>& positions,
                                                std::vector<Intensity>& heights, std::vector<Intensity>& areas) {
    return PeakDetectionForDataFrames(threshold, positions, heights, areas);
  }

  void operator()(double position, float height, double area) const {
    if (!(static_cast<Intensity>(height) > threshold_)) return;
    positions_->push_back(position);
    heights_->push_back(static_cast<Intensity>(height));
    areas_->push_back(static_cast<Intensity>(area));
  }

private:
  Intensity threshold_;
  std::vector<double>* positions_;
  std::vector<Intensity>* heights_;
  std::vector<Intensity>* areas_;
};

}  // namespace qarn::algorithm
