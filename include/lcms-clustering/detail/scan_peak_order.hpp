#pragma once

#include <lcms-clustering/detail/packed_key_sort.hpp>

#include <datastructures/tags.hpp>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <type_traits>
#include <vector>

namespace qarn::algorithm::timsclustering {

/// True for a peak the clusterer can use: positive, finite intensity and finite m/z and mobility.
inline bool isUsablePeak(double mz, double intensity, double mobility) {
  return intensity > 0 && std::isfinite(intensity) && std::isfinite(mz) && std::isfinite(mobility);
}

/// Working storage of orderScanPeaks; `order` holds its result.
struct ScanOrder {
  struct Keyed {
    double key;
    std::uint32_t index;
  };
  std::vector<std::uint32_t> order;
  std::vector<Keyed> keyed;
  std::vector<std::uint64_t> packed;
  std::vector<std::uint64_t> spare;
};

/// Fills `scratch.order` with the positions of the usable peaks of one scan in insertion order:
/// by descending intensity (or descending m/z), equal keys by position. Returns the number of
/// unusable peaks skipped.
template <class PeakList>
std::size_t orderScanPeaks(PeakList const& peaks, double mobility, bool byIntensity, ScanOrder& scratch) {
  auto const& mz = peaks.template getColumn<tags::MZ>();
  auto const& intensity = peaks.template getColumn<tags::Intensity>();
  using IntensityValue = typename std::remove_cvref_t<decltype(intensity)>::value_type;
  std::size_t const n = peaks.size();
  std::size_t skipped = 0;
  scratch.order.clear();
  if constexpr (std::is_same_v<IntensityValue, float>) {
    if (byIntensity) {
      // Positive finite floats order like their bit patterns: one integer per peak, the
      // complemented bits above the position, sorts by descending intensity, then position.
      auto& packed = scratch.packed;
      packed.clear();
      for (std::size_t i = 0; i < n; ++i) {
        if (!isUsablePeak(static_cast<double>(mz[i]), static_cast<double>(intensity[i]), mobility)) {
          ++skipped;
          continue;
        }
        std::uint64_t const bits = std::bit_cast<std::uint32_t>(intensity[i]);
        packed.push_back(((~bits & 0xFFFFFFFFu) << 32) | static_cast<std::uint32_t>(i));
      }
      sortPackedKeys(packed, scratch.spare);
      for (std::uint64_t const k : packed) scratch.order.push_back(static_cast<std::uint32_t>(k & 0xFFFFFFFFu));
      return skipped;
    }
  }
  auto& keyed = scratch.keyed;
  keyed.clear();
  for (std::size_t i = 0; i < n; ++i) {
    double const m = static_cast<double>(mz[i]);
    double const in = static_cast<double>(intensity[i]);
    if (!isUsablePeak(m, in, mobility)) {
      ++skipped;
      continue;
    }
    keyed.push_back(ScanOrder::Keyed{byIntensity ? in : m, static_cast<std::uint32_t>(i)});
  }
  std::sort(keyed.begin(), keyed.end(), [](ScanOrder::Keyed const& a, ScanOrder::Keyed const& b) {
    return a.key > b.key || (a.key == b.key && a.index < b.index);
  });
  for (auto const& k : keyed) scratch.order.push_back(k.index);
  return skipped;
}

}  // namespace qarn::algorithm::timsclustering
