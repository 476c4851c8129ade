#pragma once

#include <qarn/diag/throw.hpp>

#include <algorithm>
#include <cstddef>
#include <ranges>
#include <stdexcept>
#include <type_traits>
#include <utility>
#include <vector>

namespace qarn::algorithm {

/// How the intensities inside a window become one mobilogram value per scan.
enum class MobilogramCalculationType : int {
  Sum = 0,  ///< add them
  Max = 1   ///< take the largest
};

/// The windows of one mobilogram: window k covers [lowerBounds[k], upperBounds[k]) (upper bound
/// excluded). T is double for m/z bounds and int for raw-index bounds. Only as many windows as
/// both bound lists hold are used.
template <class T>
struct MobilogramDefinition {
  std::vector<T> lowerBounds;
  std::vector<T> upperBounds;
  MobilogramCalculationType calculationType = MobilogramCalculationType::Sum;

  MobilogramDefinition() = default;
  /// One window.
  MobilogramDefinition(T lower, T upper, MobilogramCalculationType type)
      : lowerBounds{lower}, upperBounds{upper}, calculationType(type) {}
  MobilogramDefinition(std::vector<T> lower, std::vector<T> upper, MobilogramCalculationType type)
      : lowerBounds(std::move(lower)), upperBounds(std::move(upper)), calculationType(type) {}

  std::size_t windowCount() const { return std::min(lowerBounds.size(), upperBounds.size()); }

  bool operator==(MobilogramDefinition const&) const = default;
};

/// A candidate peak of a mobilogram: first and last (inclusive) index, the index of the highest
/// value and that value.
template <class X, class Y>
struct MobilogramPeak {
  X begin = 0;
  X end = 0;
  X apex = 0;
  Y height = 0;

  bool operator==(MobilogramPeak const&) const = default;
};

/// The x value type of a frame's scans.
template <class Frame>
using FrameX = std::remove_cvref_t<decltype(std::declval<Frame const&>().getScan(0).first[0])>;

/// Fills one mobilogram per definition from a frame (scans of ascending x with their y values;
/// mobilogram index s is scan s). The list is resized to the number of definitions; without
/// `keepExisting` every mobilogram is zeroed first (its length stays), with it the new values are
/// added (Sum) or raise the old ones (Max). A mobilogram receives values only for the scans below
/// both its length and the frame's scan count. Window bounds are found by binary search, so a scan
/// costs a logarithm per window plus the window's values; nothing of the frame is copied.
template <class Frame, class Y>
void extractMobilograms(Frame const& frame, std::vector<std::vector<Y>>& mobilograms,
                        std::vector<MobilogramDefinition<FrameX<Frame>>> const& definitions, bool keepExisting) {
  mobilograms.resize(definitions.size());
  if (!keepExisting)
    for (auto& m : mobilograms) std::fill(m.begin(), m.end(), Y{});
  std::size_t longest = 0;
  for (auto const& m : mobilograms) longest = std::max(longest, m.size());
  std::size_t const scans = std::min<std::size_t>(longest, frame.numScans());
  for (std::size_t s = 0; s < scans; ++s) {
    auto const [xs, ys] = frame.getScan(s);
    for (std::size_t d = 0; d < definitions.size(); ++d) {
      auto& m = mobilograms[d];
      if (s >= m.size()) continue;
      auto const& def = definitions[d];
      for (std::size_t k = 0; k < def.windowCount(); ++k) {
        auto const first = std::lower_bound(xs.begin(), xs.end(), def.lowerBounds[k]);
        if (first == xs.end()) continue;
        auto const last = std::lower_bound(first, xs.end(), def.upperBounds[k]);
        if (last == first) continue;
        auto const a = static_cast<std::size_t>(first - xs.begin());
        auto const b = static_cast<std::size_t>(last - xs.begin());
        if (def.calculationType == MobilogramCalculationType::Max) {
          Y top = static_cast<Y>(ys[a]);
          for (std::size_t i = a + 1; i < b; ++i) top = std::max(top, static_cast<Y>(ys[i]));
          m[s] = std::max(m[s], top);
        } else {
          Y sum = m[s];
          for (std::size_t i = a; i < b; ++i) sum += static_cast<Y>(ys[i]);
          m[s] = sum;
        }
      }
    }
  }
}

/// Splits a mobilogram into candidate peaks.
struct MobilogramAnalysis {
  /// Split factor and delta of the valley search.
  static constexpr double splitFactor = 1.3;
  static constexpr double splitDelta = 0.0;

  /// Candidate peaks of the profile y over the index range x (one index per value, the first
  /// being x0; output indices are profile positions plus x0), at least `minWidth` values wide.
  /// Without a valley split: the stretch of positive values around the first highest value. With
  /// splits s0 < ... < s(k-1): the last positive run before s0, the pieces between consecutive
  /// splits (untrimmed), and the first positive run from s(k-1) on, which must be wider than
  /// `minWidth`. Peaks separated by zero valleys are kept as well: the outer pieces are looked for
  /// beside a split that falls on a zero. A range whose length differs from y throws
  /// std::invalid_argument "x and y must have same size".
  template <std::ranges::sized_range XRange, class Y>
  static void analyzeMobilogram(XRange const& x, std::vector<Y> const& y, std::size_t minWidth,
                                std::vector<MobilogramPeak<unsigned long, Y>>& peaks) {
    if (static_cast<std::size_t>(std::ranges::size(x)) != y.size())
      QARN_THROW(std::invalid_argument("x and y must have same size"));
    if (y.empty()) {
      peaks.clear();
      return;
    }
    analyzeMobilogram(static_cast<unsigned long>(*std::ranges::begin(x)), y, minWidth, peaks);
  }

  /// The same over the index range x0, x0 + 1, ... (one index per value of y). Compiled for int
  /// values.
  template <class Y>
  static void analyzeMobilogram(unsigned long x0, std::vector<Y> const& y, std::size_t minWidth,
                                std::vector<MobilogramPeak<unsigned long, Y>>& peaks);
};

}  // namespace qarn::algorithm
