/*
 * Cuts a series of values into peaks at the positions found by minmax_split and reports each piece
 * with first index, last index, apex and apex value. The outer pieces shrink to a run of positive
 * values, while inner pieces reach from one split to the next untrimmed. Pieces that are too
 * narrow are dropped.
 */
#include <process-frames/mobilogram_analysis.hpp>

#include <lcms-cluster-splitting/minmax-cluster-splitting.hpp>

#include <cstddef>
#include <vector>

namespace qarn::algorithm {

template <class Y>
void MobilogramAnalysis::analyzeMobilogram(unsigned long const x0, std::vector<Y> const& y, std::size_t minWidth,
                                           std::vector<MobilogramPeak<unsigned long, Y>>& peaks) {
  std::size_t const n = y.size();
  peaks.clear();
  // Must come before the n - 1 below, which would wrap around for an unsigned zero.
  if (n == 0) return;

  auto apexOf = [&](std::size_t a, std::size_t b) {  // first largest value in [a, b]
    std::size_t apex = a;
    for (std::size_t i = a + 1; i <= b; ++i)
      if (y[i] > y[apex]) apex = i;
    return apex;
  };
  auto emit = [&](std::size_t a, std::size_t b, std::size_t apex) {
    peaks.push_back({a + x0, b + x0, apex + x0, y[apex]});
  };

  std::vector<std::size_t> splits;
  minmax_split(y, splitFactor, splitDelta, minWidth, splits);

  if (splits.empty()) {
    std::size_t const apex = apexOf(0, n - 1);
    std::size_t start = apex;
    std::size_t last = apex;
    // Without a positive value the piece stays at the apex alone, so its width is 1.
    if (y[apex] > 0) {
      while (start > 0 && y[start - 1] > 0) --start;
      while (last + 1 < n && y[last + 1] > 0) ++last;
    }
    if (last - start + 1 >= minWidth) emit(start, last, apex);
    return;
  }

  // First piece: the last run of positive values that ends before s0.
  std::size_t const s0 = splits.front();
  // For y = {0,2,6,12,6,2,0,0} and s0 = 7, e stops at 6, last is 5 and start walks back to 1.
  std::size_t e = s0;
  while (e > 0 && !(y[e - 1] > 0)) --e;
  if (e > 0) {
    std::size_t const last = e - 1;
    std::size_t start = last;
    while (start > 0 && y[start - 1] > 0) --start;
    if (last - start + 1 >= minWidth) emit(start, last, apexOf(start, last));
  }

  for (std::size_t j = 0; j + 1 < splits.size(); ++j) {
    std::size_t const a = splits[j];
    std::size_t const b = splits[j + 1];
    // A split index belongs to the piece on its right, hence b - 1 as the last index.
    if (b - a >= minWidth) emit(a, b - 1, apexOf(a, b - 1));
  }

  // Last piece: the first run of positive values from s(k-1) on, wider than minWidth.
  std::size_t start = splits.back();
  while (start < n && !(y[start] > 0)) ++start;
  if (start < n) {
    std::size_t last = start;
    while (last + 1 < n && y[last + 1] > 0) ++last;
    if (last - start + 1 > minWidth) emit(start, last, apexOf(start, last));
  }
}

template void MobilogramAnalysis::analyzeMobilogram<int>(unsigned long, std::vector<int> const&, std::size_t,
                                                         std::vector<MobilogramPeak<unsigned long, int>>&);

}  // namespace qarn::algorithm
