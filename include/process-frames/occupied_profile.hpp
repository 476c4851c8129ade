#pragma once

#include <process-frames/full_profile_projector.hpp>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <vector>

namespace qarn::algorithm {

/// The profile of FullProfileProjector::project (offset 0, `margin` indices beyond the largest
/// index found as the last pair of a scan, element k the summed intensity at index k, sums
/// saturated at the limits of T in the order of the pairs), kept together with the ascending list
/// of the indices whose value is not zero. The peak finder then works on those index runs only.
///
/// The value buffer keeps its length between projections (it only grows) and is zero outside the
/// listed indices; a new projection clears only what the previous one set. So a projection costs
/// time in proportion to its pairs plus one bit per index, and no new memory once the buffer is
/// long enough. One thread at a time.
template <class T = int>
class OccupiedProfile {
public:
  static constexpr std::size_t margin = FullProfileProjector<T>::margin;

  template <class Frame>
  void project(Frame const& frame) {
    for (std::size_t const i : occupied_) values_[i] = 0;
    occupied_.clear();
    long long largest = -1;
    for (std::size_t s = 0; s < frame.numScans(); ++s) {
      auto const x = frame.getScan(s).first;
      if (!x.empty()) largest = std::max<long long>(largest, static_cast<long long>(x.back()));
    }
    size_ = static_cast<std::size_t>(std::max<long long>(largest, 0)) + margin;
    if (values_.size() < size_) values_.resize(size_, T{0});
    std::size_t const words = (size_ + 63) / 64;
    if (touched_.size() < words) touched_.resize(words, 0);

    for (std::size_t s = 0; s < frame.numScans(); ++s) {
      auto const [x, y] = frame.getScan(s);
      for (std::size_t k = 0; k < x.size(); ++k) {
        // Unsigned, so that negative indices wrap around and fall outside.
        std::size_t const at = static_cast<std::size_t>(x[k]);
        if (at < size_) {
          long long const sum = static_cast<long long>(values_[at]) + static_cast<long long>(y[k]);
          values_[at] = static_cast<T>(std::clamp<long long>(sum, std::numeric_limits<T>::lowest(), std::numeric_limits<T>::max()));
          touched_[at / 64] |= std::uint64_t{1} << (at % 64);
        }
      }
    }
    // The touched indices in ascending order; those whose sum came back to 0 are not occupied.
    for (std::size_t w = 0; w < words; ++w) {
      std::uint64_t bits = touched_[w];
      if (bits == 0) continue;
      touched_[w] = 0;
      while (bits != 0) {
        std::size_t const i = w * 64 + static_cast<std::size_t>(__builtin_ctzll(bits));
        bits &= bits - 1;
        if (values_[i] != T{0}) occupied_.push_back(i);
      }
    }
  }

  std::size_t offset() const { return 0; }
  /// Length of the profile (largest index + margin).
  std::size_t size() const { return size_; }
  /// The profile's values in elements 0 to size() - 1; the buffer may be longer (zeros).
  std::vector<T> const& values() const { return values_; }
  /// The indices below size() whose value is not zero, ascending.
  std::vector<std::size_t> const& occupied() const { return occupied_; }

private:
  std::size_t size_ = 0;
  std::vector<T> values_;
  std::vector<std::uint64_t> touched_;
  std::vector<std::size_t> occupied_;
};

}  // namespace qarn::algorithm
