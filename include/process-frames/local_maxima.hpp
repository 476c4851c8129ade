#pragma once

#include <process-frames/variable_width.hpp>
#include <qarn/diag/throw.hpp>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <type_traits>
#include <vector>

namespace qarn::algorithm {

/// Second stage of the summed-profile peak finder: walks the differences of
/// partial_sum_calculations and hands every maximum to `consumer(position, height, area)`.
/// A maximum is a rise followed by a fall. Its position is interpolated between the last rise t
/// and the index o before the fall: from the slopes when o is t or t + 1, otherwise the middle of
/// the flat top. Height and area are the largest y and area values around it (one index on each
/// side where the windows are wide, the index and its right neighbour where they are narrow).
/// Positions are TOF indices measured from the first unpadded element (y holds `pad` zeros
/// before and after the profile). A profile of one element (count = 2 pad + 1) gives the single
/// peak (offset, y[pad], y[pad]).
///
/// Every y and area read is bounded to the count values of the profile.
///
/// The offset may be negative (a signed integer). A consumer taking only (position, intensity)
/// receives the area value as the intensity (narrowed to float) and only maxima whose area is
/// positive; y is then read only for the one-element profile.
template <class Y, class T, class Offset, class Consumer>
  requires std::is_integral_v<Offset>
void localMaxima(Y const& y, std::size_t count, std::vector<double> const& differences, std::vector<double> const& areas,
                 variableWidth<T> const& table, std::size_t pad, Offset offset, Consumer&& consumer) {
  constexpr bool areaOnly = !std::is_invocable_v<Consumer&, double, float, double>;
  static_assert(!areaOnly || std::is_invocable_v<Consumer&, double, float>,
                "localMaxima(): the consumer takes (position, height, area) or (position, intensity)");
  if (y.empty() || 2 * pad > count) return;
  if (y.size() < count) QARN_THROW(std::invalid_argument("localMaxima(): fewer y values than the count given"));
  if (count == 2 * pad + 1) {
    if constexpr (areaOnly) {
      if (y[pad] > 0) consumer(static_cast<double>(offset), static_cast<float>(y[pad]));
    } else {
      consumer(static_cast<double>(offset), static_cast<float>(y[pad]), static_cast<double>(y[pad]));
    }
    return;
  }
  if (differences.size() < count || areas.size() < count)
    QARN_THROW(std::invalid_argument("localMaxima(): fewer differences or areas than the count given"));
  std::size_t firstWide = 0;
  for (auto const& entry : table.entries)
    if (entry.width > 2) {
      firstWide = static_cast<std::size_t>(entry.start);
      break;
    }
  if (pad >= count) return;

  auto const n = static_cast<std::int64_t>(count);
  auto const p = static_cast<std::int64_t>(pad);
  auto const off = static_cast<std::int64_t>(offset);
  auto clampIndex = [n](std::int64_t i) { return static_cast<std::size_t>(std::clamp<std::int64_t>(i, 0, n - 1)); };
  // Largest y and area over the profile positions pad + first .. pad + last, kept inside the profile.
  auto const around = [&](std::int64_t firstJ, std::int64_t lastJ, float& height, double& area) {
    std::size_t const a = clampIndex(p + firstJ);
    std::size_t const b = std::max(a, clampIndex(p + lastJ));
    auto h = y[a];
    double ar = areas[a];
    for (std::size_t i = a + 1; i <= b; ++i) {
      h = std::max(h, y[i]);
      ar = std::max(ar, areas[i]);
    }
    height = static_cast<float>(h);
    area = ar;
  };

  std::int64_t t = 0;
  std::int64_t o = 0;
  bool haveT = false;
  bool haveO = false;
  double dPos = 0.0;
  double dNeg = 0.0;
  std::size_t const last = count - pad;
  for (std::size_t i = 0; i < last; ++i) {
    double const d = differences[i];
    auto const si = static_cast<std::int64_t>(i);
    if (d < 0) {
      o = off + si - 1;
      haveO = true;
      dNeg = d;
    } else if (d > 0) {
      t = off + si;
      haveT = true;
      dPos = d;
    }
    if (!(haveT && haveO && o >= t)) continue;
    double g = 0.0;
    if (o == t) {
      g = static_cast<double>(t) + 0.5 + dPos / (dPos - dNeg) - static_cast<double>(pad);
    } else if (o == t + 1) {
      g = static_cast<double>(t) + 0.5 + 2.0 * dPos / (dPos - dNeg) - static_cast<double>(pad);
    } else {
      g = static_cast<double>(t) + 1.0 + static_cast<double>(o - t) / 2.0 - static_cast<double>(pad);
    }
    auto const k = static_cast<std::int64_t>(std::trunc(g - static_cast<double>(off)));
    float height = 0.0f;
    double area = 0.0;
    if (firstWide <= i) {
      around(std::max<std::int64_t>(k - 1, 0), k + 1 >= n ? k : k + 1, height, area);
    } else {
      around(k, k + 1, height, area);
    }
    if constexpr (areaOnly) {
      if (area > 0) consumer(g, static_cast<float>(area));
    } else {
      consumer(g, height, area);
    }
    haveT = false;
    haveO = false;
  }
}

}  // namespace qarn::algorithm
