#pragma once

#include <datastructures/data_frame.hpp>

#include <algorithm>
#include <cstddef>
#include <utility>
#include <vector>

namespace qarn::algorithm {

/// Copies of a frame that keep, in every scan, only the points inside an index window.
template <class Frame>
class SimpleFilterFrame;

template <class TX, class TY>
class SimpleFilterFrame<DataFrame<TX, TY>> {
public:
  using Frame = DataFrame<TX, TY>;
  using Window = std::pair<TX, TX>;

  /// Makes `out` a frame of as many scans as `in`, each holding the points of the same scan of
  /// `in` whose x value lies in [window.first, window.second] (both inclusive). Scans without
  /// such points stay empty, so scan numbers keep their meaning.
  static void simpleFilterFrame(Frame const& in, Frame& out, Window const& window) {
    out.clear();
    for (std::size_t s = 0; s < in.numScans(); ++s) {
      auto const [xs, ys] = in.getScan(s);
      auto [x, y] = out.startWriteScan(xs.size());
      auto const first = std::lower_bound(xs.begin(), xs.end(), window.first);
      auto const last = std::upper_bound(first, xs.end(), window.second);
      auto const from = static_cast<std::size_t>(first - xs.begin());
      auto const count = static_cast<std::size_t>(last - first);
      std::copy_n(xs.begin() + static_cast<std::ptrdiff_t>(from), count, x);
      std::copy_n(ys.begin() + static_cast<std::ptrdiff_t>(from), count, y);
      out.endWriteScan(count);
    }
  }

  /// Replaces `out` with one filtered frame per merged window: the windows are taken in ascending
  /// order of their last index and chains of overlapping or touching windows (last index of one
  /// at or beyond the first index of the next) become one window from the chain's first window's
  /// first index to its last window's last index. Windows with equal last index keep their given
  /// order (stable sort), so the result is deterministic.
  static void simpleFilterFrameByRanges(Frame const& in, std::vector<Frame>& out, std::vector<Window> const& windows) {
    out.clear();
    if (windows.empty()) return;
    if (windows.size() == 1) {
      out.emplace_back();
      simpleFilterFrame(in, out.back(), windows.front());
      return;
    }
    std::vector<Window> sorted(windows);
    std::stable_sort(sorted.begin(), sorted.end(), [](Window const& a, Window const& b) { return a.second < b.second; });
    std::size_t i = 0;
    while (i < sorted.size()) {
      std::size_t j = i;
      while (j + 1 < sorted.size() && sorted[j].second >= sorted[j + 1].first) ++j;
      out.emplace_back();
      simpleFilterFrame(in, out.back(), Window(sorted[i].first, sorted[j].second));
      i = j + 1;
    }
  }
};

}  // namespace qarn::algorithm
