#pragma once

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

/// An intensity profile over time-of-flight indices: element k holds the summed intensity at
/// index offset + k. A frame of scans is projected onto it by adding every pair's intensity at
/// its index, which turns a summed MS/MS frame into the input of the sum peak finder.
template <class T = int>
class FullProfileProjector {
public:
  /// Indices a profile reaches beyond the largest index of the projected frame.
  static constexpr std::size_t margin = 100;

  FullProfileProjector() = default;
  /// Refuses profiles longer than `capacity`.
  explicit FullProfileProjector(std::optional<std::size_t> capacity) : capacity_(capacity) {}

  /// Stores offset and size and resizes the profile to `size` (new elements 0). A size beyond
  /// the fixed capacity throws std::invalid_argument "Fixed capacity (<capacity>) exceeded.".
  void setParameters(std::size_t offset, std::size_t size) {
    if (capacity_ && size > *capacity_) {
      char text[64];
      std::snprintf(text, sizeof text, "%lu", static_cast<unsigned long>(*capacity_));
      QARN_THROW(std::invalid_argument("Fixed capacity (" + std::string(text) + ") exceeded."));
    }
    offset_ = offset;
    size_ = size;
    profile_.resize(size);
  }

  /// Projects `frame` onto a new profile at offset 0 that reaches `margin` indices beyond the
  /// largest index found as the last pair of a scan (`margin` zeros for a frame without pairs).
  template <class Frame>
  void project(Frame const& frame) {
    setParameters(0, 0);
    long long largest = -1;
    for (std::size_t s = 0; s < frame.numScans(); ++s) {
      auto const x = frame.getScan(s).first;
      if (!x.empty()) largest = std::max<long long>(largest, static_cast<long long>(x.back()));
    }
    setParameters(0, static_cast<std::size_t>(std::max<long long>(largest, 0)) + margin);
    add(frame);
  }

  /// Adds the intensity of every pair of `frame` whose index lies inside the profile to its
  /// element; sums saturate at the limits of T.
  template <class Frame>
  void add(Frame const& frame) {
    for (std::size_t s = 0; s < frame.numScans(); ++s) {
      auto const [x, y] = frame.getScan(s);
      for (std::size_t k = 0; k < x.size(); ++k) {
        // Unsigned, so that indices below the offset wrap around and fall outside.
        std::size_t const at = static_cast<std::size_t>(x[k]) - offset_;
        if (at < size_) {
          long long const sum = static_cast<long long>(profile_[at]) + static_cast<long long>(y[k]);
          profile_[at] = static_cast<T>(std::clamp<long long>(sum, std::numeric_limits<T>::lowest(),
                                                              std::numeric_limits<T>::max()));
        }
      }
    }
  }

  std::size_t offset() const { return offset_; }
  std::size_t size() const { return size_; }
  std::vector<T> const& profile() const { return profile_; }
  std::optional<std::size_t> capacity() const { return capacity_; }

private:
  std::size_t offset_ = 0;
  std::size_t size_ = 0;
  std::vector<T> profile_;
  std::optional<std::size_t> capacity_;
};

}  // namespace qarn::algorithm
