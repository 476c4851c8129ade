#pragma once

#include <process-frames/local_maxima.hpp>
#include <process-frames/partial_sum_calculations.hpp>
#include <process-frames/variable_width.hpp>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace qarn::algorithm {

/// The two stages of the summed-profile peak finder (partial_sum_calculations, then localMaxima
/// without padding) on a long, mostly empty profile, computed on its occupied index runs only.
/// It gives exactly the peaks of the dense stages, in the same order and with the same bits:
///
/// A slope or window area at position j depends on y within the widest half window plus 2 (P)
/// of j; where y is zero there, the running sums are equal and both are exactly 0, and a zero
/// slope does not move the maximum walk. So every occupied run [a, b] is widened to the zone
/// [a - 2P, b + 2P] (zones that touch are merged); the running sums are taken over the zones
/// (the sum before a zone is the total of the zones before it, since y is zero between them) and
/// slopes and areas over the zones' inner parts [a - P, b + P], which hold every non-zero value.
/// The maximum walk visits the inner parts in order; a maximum whose neighbourhood lies between
/// zones reads y from the value buffer and areas of 0 there.
///
/// `values` holds the profile (element k at index offset + k) in its first `count` elements, zero
/// wherever `occupied` (ascending positions) does not list; `count` must be at least 2P + 3
/// (NewSPF pads shorter profiles and takes the dense stages for them). The working buffers are
/// the caller's and are reused from call to call.
struct RunPeakSearchBuffers {
  struct Zone {
    std::int64_t first = 0;       ///< first position of the running sums
    std::int64_t last = 0;        ///< last position of the running sums
    std::int64_t innerFirst = 0;  ///< first position of slopes and areas
    std::int64_t innerLast = 0;   ///< last position of slopes and areas
    std::size_t sums = 0;         ///< where the zone's running sums start in `sums`
    std::size_t values = 0;       ///< where the zone's slopes and areas start in `differences` and `areas`
  };
  std::vector<Zone> zones;
  std::vector<WindowRange> ranges;
  std::vector<double> sums;
  std::vector<double> differences;
  std::vector<double> areas;
};

template <class Values, class T, class Consumer>
void runPeakSearch(Values const& values, std::vector<std::size_t> const& occupied, std::size_t count, std::size_t offset,
                   variableWidth<T> const& table, RunPeakSearchBuffers& buffers, Consumer&& consumer) {
  using Zone = RunPeakSearchBuffers::Zone;
  auto const n = static_cast<std::int64_t>(count);
  auto const widest = static_cast<std::int64_t>(table.entries.back().width);
  std::int64_t const reach = widest / 2 + 2;

  buffers.ranges.clear();
  bool const fits = forEachWindowRange(table, count, offset, [&](WindowRange const& r) { buffers.ranges.push_back(r); });
  if (!fits) return;  // every slope is 0: no maximum

  // Zones around the occupied runs.
  auto& zones = buffers.zones;
  zones.clear();
  for (std::size_t const at : occupied) {
    auto const i = static_cast<std::int64_t>(at);
    if (i >= n) break;
    std::int64_t const first = std::max<std::int64_t>(0, i - 2 * reach);
    std::int64_t const last = std::min(n - 1, i + 2 * reach);
    if (!zones.empty() && first <= zones.back().last + 1) {
      zones.back().last = last;
    } else {
      zones.push_back(Zone{first, last, 0, 0, 0, 0});
    }
  }
  std::size_t sumsSize = 0;
  std::size_t valuesSize = 0;
  for (Zone& z : zones) {
    z.innerFirst = z.first == 0 ? 0 : z.first + reach;
    z.innerLast = z.last == n - 1 ? n - 1 : z.last - reach;
    z.sums = sumsSize;
    z.values = valuesSize;
    sumsSize += static_cast<std::size_t>(z.last - z.first + 1);
    valuesSize += static_cast<std::size_t>(z.innerLast - z.innerFirst + 1);
  }
  if (buffers.sums.size() < sumsSize) buffers.sums.resize(sumsSize);
  if (buffers.differences.size() < valuesSize) buffers.differences.resize(valuesSize);
  if (buffers.areas.size() < valuesSize) buffers.areas.resize(valuesSize);

  // Running sums, slopes and areas zone by zone.
  std::int64_t total = 0;  // y before the zone; 64 bits as in the dense stage
  std::size_t range = 0;
  for (Zone const& z : zones) {
    double* const sums = buffers.sums.data() + z.sums;
    for (std::int64_t k = z.first; k <= z.last; ++k) {
      total += static_cast<std::int64_t>(values[static_cast<std::size_t>(k)]);
      sums[k - z.first] = static_cast<double>(total);
    }
    struct ZoneSums {
      double const* sums;
      std::int64_t first;
      double operator[](std::int64_t j) const { return sums[j - first]; }
    } const zoneSums{sums, z.first};
    double* const differences = buffers.differences.data() + z.values;
    double* const areas = buffers.areas.data() + z.values;
    std::fill_n(differences, z.innerLast - z.innerFirst + 1, 0.0);
    std::fill_n(areas, z.innerLast - z.innerFirst + 1, 0.0);
    while (range < buffers.ranges.size() && buffers.ranges[range].last < z.innerFirst) ++range;
    for (std::size_t r = range; r < buffers.ranges.size() && buffers.ranges[r].first <= z.innerLast; ++r) {
      WindowRange const& wr = buffers.ranges[r];
      std::int64_t const from = std::max(wr.first, z.innerFirst);
      std::int64_t const to = std::min(wr.last, z.innerLast);
      for (std::int64_t j = from; j <= to; ++j) {
        windowValues(zoneSums, j, wr, differences[j - z.innerFirst], areas[j - z.innerFirst]);
      }
    }
  }

  // The maximum walk over the inner parts.
  auto yAt = [&values](std::size_t i) { return values[i]; };
  auto areaAt = [&buffers](std::size_t i) {
    auto const j = static_cast<std::int64_t>(i);
    auto const& zs = buffers.zones;
    auto const after = std::upper_bound(zs.begin(), zs.end(), j, [](std::int64_t v, Zone const& z) { return v < z.innerFirst; });
    if (after == zs.begin()) return 0.0;
    Zone const& z = *(after - 1);
    return j <= z.innerLast ? buffers.areas[z.values + static_cast<std::size_t>(j - z.innerFirst)] : 0.0;
  };
  local_maxima_detail::MaximumWalk<decltype(yAt), decltype(areaAt), std::remove_reference_t<Consumer>> walk(
      count, 0, static_cast<std::int64_t>(offset), local_maxima_detail::firstWideStart(table), yAt, areaAt, consumer);
  for (Zone const& z : zones) {
    double const* const differences = buffers.differences.data() + z.values;
    for (std::int64_t j = z.innerFirst; j <= z.innerLast; ++j) {
      walk.step(static_cast<std::size_t>(j), differences[j - z.innerFirst]);
    }
  }
}

}  // namespace qarn::algorithm
