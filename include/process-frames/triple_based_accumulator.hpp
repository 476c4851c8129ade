#pragma once

#include <process-frames/raw_peak.hpp>

#include <qarn/diag/throw.hpp>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace qarn::algorithm {

namespace tbmc_detail {
/// The accumulator merges and writes out on the calling thread.
struct sequential_execution_policy {};
}  // namespace tbmc_detail

/// Throws std::runtime_error "Fixed capacity (<capacity>) exceeded." when a capacity is given
/// and `peaks` cannot take `n` more elements within it.
template <class Peak>
void checkCapacity(std::size_t n, std::vector<Peak> const& peaks, std::optional<std::size_t> const& capacity) {
  if (capacity && peaks.size() + n > *capacity) {
    char text[64];
    std::snprintf(text, sizeof text, "%lu", static_cast<unsigned long>(*capacity));
    QARN_THROW(std::runtime_error("Fixed capacity (" + std::string(text) + ") exceeded."));
  }
}

namespace tbmc_detail {

template <class Peak>
bool scanThenPosition(Peak const& a, Peak const& b) {
  return a.scan != b.scan ? a.scan < b.scan : a.position < b.position;
}

/// a + b in 64 bits, saturated to the range of the intensity type.
template <class Intensity>
Intensity saturatingAdd(Intensity a, Intensity b) {
  long long const sum = static_cast<long long>(a) + static_cast<long long>(b);
  long long const hi = static_cast<long long>(std::numeric_limits<Intensity>::max());
  long long const lo = static_cast<long long>(std::numeric_limits<Intensity>::lowest());
  return static_cast<Intensity>(std::clamp(sum, lo, hi));
}

}  // namespace tbmc_detail

/// Collects the raw peaks of several frames of equal scan count (one MS/MS cycle of a precursor)
/// and adds them scan by scan and index by index: after `merge`, each (scan, position) occurs
/// once, carrying the sum of its intensities, in ascending scan and then position order. Used
/// once: fill, merge, write out with getAsAFrame.
template <class Peak>
class TripleBasedAccumulator {
public:
  TripleBasedAccumulator() = default;
  /// Refuses (checkCapacity) to hold more than `capacity` peaks.
  explicit TripleBasedAccumulator(std::optional<std::size_t> capacity) : capacity_(capacity) {}

  /// Declares the scan count of the frame about to be added. After frames were added, another
  /// count throws std::runtime_error "All frames in one cycle must have the same number of scans.".
  void setNumScans(std::size_t n) {
    if (numFrames_ > 0 && n != numScans_) {
      QARN_THROW(std::runtime_error("All frames in one cycle must have the same number of scans."));
    }
    numScans_ = n;
  }

  /// Adds every (index, intensity) pair of `frame` with its scan number, in stored order, and
  /// counts the frame: setNumScans with its scan count, then checkCapacity per scan.
  template <class Frame>
  void addFrame(Frame const& frame) {
    setNumScans(frame.numScans());
    for (std::size_t s = 0; s < frame.numScans(); ++s) {
      auto const [x, y] = frame.getScan(s);
      checkCapacity(x.size(), peaks_, capacity_);
      for (std::size_t k = 0; k < x.size(); ++k) {
        peaks_.push_back(Peak{x[k], y[k], static_cast<std::uint32_t>(s)});
      }
    }
    ++numFrames_;
    merged_ = false;
  }

  /// Sorts by scan, then position, and replaces every run of equal (scan, position) by one peak
  /// whose intensity is the run's sum, added in 64 bits and saturated at the intensity type's
  /// limits. Nothing changes with no frame added or fewer than two peaks. Sets the merged flag.
  void merge(tbmc_detail::sequential_execution_policy) {
    merged_ = true;
    if (numFrames_ == 0 || peaks_.size() < 2) return;
    if (!std::is_sorted(peaks_.begin(), peaks_.end(), tbmc_detail::scanThenPosition<Peak>)) {
      std::sort(peaks_.begin(), peaks_.end(), tbmc_detail::scanThenPosition<Peak>);
    }
    std::size_t out = 0;
    for (std::size_t i = 1; i < peaks_.size(); ++i) {
      Peak const& p = peaks_[i];
      Peak& last = peaks_[out];
      if (p.scan == last.scan && p.position == last.position) {
        last.intensity = tbmc_detail::saturatingAdd(last.intensity, p.intensity);
      } else {
        peaks_[++out] = p;
      }
    }
    peaks_.resize(out + 1);
  }

  bool merged() const { return merged_; }
  std::size_t numScans() const { return numScans_; }
  std::size_t numFrames() const { return numFrames_; }
  std::optional<std::size_t> capacity() const { return capacity_; }
  std::vector<Peak> const& peaks() const { return peaks_; }
  std::vector<Peak>& peaks() { return peaks_; }

private:
  bool merged_ = false;
  std::vector<Peak> peaks_;
  std::size_t numScans_ = 0;
  std::size_t numFrames_ = 0;
  std::optional<std::size_t> capacity_;
};

/// Writes `peaks` into `frame` (cleared first), one frame scan per scan number from 0 to the
/// last peak's scan, each holding its peaks' (position, intensity) in order; scans without
/// peaks stay empty. Then appends empty scans up to `minScans`; no peaks give `minScans` empty
/// scans. Unless `sorted`, the peaks are first sorted by scan and position (not summed).
template <class Frame, class Peak>
void getAsAFrame(tbmc_detail::sequential_execution_policy, Frame& frame, std::vector<Peak>& peaks,
                 std::size_t minScans, bool sorted) {
  frame.clear();
  if (!sorted) std::sort(peaks.begin(), peaks.end(), tbmc_detail::scanThenPosition<Peak>);
  std::size_t scans = 0;
  if (!peaks.empty()) {
    scans = std::size_t{peaks.back().scan} + 1;
    std::size_t i = 0;
    for (std::size_t s = 0; s < scans; ++s) {
      std::size_t j = i;
      while (j < peaks.size() && peaks[j].scan == s) ++j;
      auto const [x, y] = frame.startWriteScan(j - i);
      for (std::size_t k = i; k < j; ++k) {
        x[k - i] = peaks[k].position;
        y[k - i] = peaks[k].intensity;
      }
      frame.endWriteScan(j - i);
      i = j;
    }
  }
  for (; scans < minScans; ++scans) {
    frame.startWriteScan(0);
    frame.endWriteScan(0);
  }
}

}  // namespace qarn::algorithm
