#pragma once

#include <datastructures/tags.hpp>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace qarn::algorithm::timsclustering {

/// One peak of a scan with the key it is inserted by.
struct OrderedPeak {
  double key;
  std::uint32_t index;
};

/// True for a peak the clusterer can use: positive, finite intensity and finite m/z and mobility.
inline bool isUsablePeak(double mz, double intensity, double mobility) {
  return intensity > 0 && std::isfinite(intensity) && std::isfinite(mz) && std::isfinite(mobility);
}

/// Fills `order` with the usable peaks of one scan in insertion order: by descending intensity
/// (or descending m/z), equal keys by position. Returns the number of unusable peaks skipped.
template <class PeakList>
std::size_t orderScanPeaks(PeakList const& peaks, double mobility, bool byIntensity, std::vector<OrderedPeak>& order) {
  auto const& mz = peaks.template getColumn<tags::MZ>();
  auto const& intensity = peaks.template getColumn<tags::Intensity>();
  std::size_t const n = peaks.size();
  order.clear();
  std::size_t skipped = 0;
  for (std::size_t i = 0; i < n; ++i) {
    double const m = static_cast<double>(mz[i]);
    double const in = static_cast<double>(intensity[i]);
    if (!isUsablePeak(m, in, mobility)) {
      ++skipped;
      continue;
    }
    order.push_back(OrderedPeak{byIntensity ? in : m, static_cast<std::uint32_t>(i)});
  }
  std::sort(order.begin(), order.end(), [](OrderedPeak const& a, OrderedPeak const& b) {
    return a.key > b.key || (a.key == b.key && a.index < b.index);
  });
  return skipped;
}

}  // namespace qarn::algorithm::timsclustering
