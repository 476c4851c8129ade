/*
 * Builds a table of widths over equal mobility bins from the smallest d given for pairs of values.
 * keepPair lowers one bin per pair, and fromBins then fills the bins that got none. The table must
 * start at infinity, which marks a bin as unmeasured.
 */
#include <lcms-clustering/detail/mobility_scan_width.hpp>

#include <algorithm>
#include <cstddef>
#include <limits>
#include <utility>
#include <vector>

namespace qarn::algorithm::timsclustering {

void MobilityScanWidth::keepPair(std::vector<double>& width, double low, double binWidth, double a, double b,
                                 double d) {
  std::size_t const bins = width.size();
  std::size_t const ba = binOf((a - low) / binWidth, bins);
  std::size_t const bb = binOf((b - low) / binWidth, bins);
  // Pairs more than one bin apart do not count; adding 1 avoids the wrap of an unsigned
  // subtraction.
  if (ba > bb + 1 || bb > ba + 1) return;
  std::size_t const bin = binOf(((a + b) / 2 - low) / binWidth, bins);
  width[bin] = std::min(width[bin], d);
}

MobilityScanWidth MobilityScanWidth::fromBins(double low, double binWidth, std::vector<double> width) {
  constexpr double none = std::numeric_limits<double>::infinity();
  MobilityScanWidth result;
  std::size_t const bins = width.size();
  std::vector<std::size_t> measured;
  for (std::size_t b = 0; b < bins; ++b)
    if (width[b] != none) measured.push_back(b);
  if (measured.empty()) return result;
  for (std::size_t b = 0; b < measured.front(); ++b) width[b] = width[measured.front()];
  for (std::size_t b = measured.back() + 1; b < bins; ++b) width[b] = width[measured.back()];
  for (std::size_t k = 1; k < measured.size(); ++k) {
    std::size_t const b0 = measured[k - 1];
    std::size_t const b1 = measured[k];
    // A straight line joins measured neighbours: 0.008 in bin 2 and 0.011 in bin 5 give 0.009 in
    // bin 3.
    for (std::size_t b = b0 + 1; b < b1; ++b) {
      double const t = static_cast<double>(b - b0) / static_cast<double>(b1 - b0);
      width[b] = width[b0] + t * (width[b1] - width[b0]);
    }
  }
  result.low_ = low;
  result.binWidth_ = binWidth;
  result.width_ = std::move(width);
  return result;
}

}  // namespace qarn::algorithm::timsclustering
