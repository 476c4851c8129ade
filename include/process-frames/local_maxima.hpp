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

namespace local_maxima_detail {

/// Start of the first width range wider than 2, or 0 when there is none.
template <class T>
std::size_t firstWideStart(variableWidth<T> const& table) {
  for (auto const& entry : table.entries)
    if (entry.width > 2) return static_cast<std::size_t>(entry.start);
  return 0;
}

/// The walk of localMaxima over the differences of one profile, fed position by position in
/// ascending order (positions with a zero difference may be left out: they change nothing). At
/// every maximum it hands the consumer position, height and area from the largest y and area
/// values around it, read through `yAt(i)` and `areaAt(i)` for profile positions i in [0, n).
template <class YAt, class AreaAt, class Consumer>
class MaximumWalk {
public:
  static constexpr bool areaOnly = !std::is_invocable_v<Consumer&, double, float, double>;

  MaximumWalk(std::size_t count, std::size_t pad, std::int64_t offset, std::size_t firstWide, YAt yAt, AreaAt areaAt,
              Consumer& consumer)
      : n_(static_cast<std::int64_t>(count)),
        p_(static_cast<std::int64_t>(pad)),
        off_(offset),
        firstWide_(firstWide),
        yAt_(yAt),
        areaAt_(areaAt),
        consumer_(consumer) {}

  void step(std::size_t i, double d) {
    auto const si = static_cast<std::int64_t>(i);
    if (d < 0) {
      o_ = off_ + si - 1;
      haveO_ = true;
      dNeg_ = d;
    } else if (d > 0) {
      t_ = off_ + si;
      haveT_ = true;
      dPos_ = d;
    }
    if (!(haveT_ && haveO_ && o_ >= t_)) return;
    emit(i);
  }

private:
  std::size_t clampIndex(std::int64_t i) const { return static_cast<std::size_t>(std::clamp<std::int64_t>(i, 0, n_ - 1)); }

  // Largest y and area over the profile positions pad + first .. pad + last, kept inside the profile.
  void around(std::int64_t firstJ, std::int64_t lastJ, float& height, double& area) const {
    std::size_t const a = clampIndex(p_ + firstJ);
    std::size_t const b = std::max(a, clampIndex(p_ + lastJ));
    auto h = yAt_(a);
    double ar = areaAt_(a);
    for (std::size_t i = a + 1; i <= b; ++i) {
      h = std::max(h, yAt_(i));
      ar = std::max(ar, areaAt_(i));
    }
    height = static_cast<float>(h);
    area = ar;
  }

  void emit(std::size_t i) {
    double const pad = static_cast<double>(p_);
    double g = 0.0;
    if (o_ == t_) {
      g = static_cast<double>(t_) + 0.5 + dPos_ / (dPos_ - dNeg_) - pad;
    } else if (o_ == t_ + 1) {
      g = static_cast<double>(t_) + 0.5 + 2.0 * dPos_ / (dPos_ - dNeg_) - pad;
    } else {
      g = static_cast<double>(t_) + 1.0 + static_cast<double>(o_ - t_) / 2.0 - pad;
    }
    auto const k = static_cast<std::int64_t>(std::trunc(g - static_cast<double>(off_)));
    float height = 0.0f;
    double area = 0.0;
    if (firstWide_ <= i) {
      around(std::max<std::int64_t>(k - 1, 0), k + 1 >= n_ ? k : k + 1, height, area);
    } else {
      around(k, k + 1, height, area);
    }
    if constexpr (areaOnly) {
      if (area > 0) consumer_(g, static_cast<float>(area));
    } else {
      consumer_(g, height, area);
    }
    haveT_ = false;
    haveO_ = false;
  }

  std::int64_t n_;
  std::int64_t p_;
  std::int64_t off_;
  std::size_t firstWide_;
  YAt yAt_;
  AreaAt areaAt_;
  Consumer& consumer_;
  std::int64_t t_ = 0;
  std::int64_t o_ = 0;
  bool haveT_ = false;
  bool haveO_ = false;
  double dPos_ = 0.0;
  double dNeg_ = 0.0;
};

}  // namespace local_maxima_detail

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
  std::size_t const firstWide = local_maxima_detail::firstWideStart(table);
  if (pad >= count) return;

  auto yAt = [&y](std::size_t i) { return y[i]; };
  auto areaAt = [&areas](std::size_t i) { return areas[i]; };
  local_maxima_detail::MaximumWalk<decltype(yAt), decltype(areaAt), std::remove_reference_t<Consumer>> walk(
      count, pad, static_cast<std::int64_t>(offset), firstWide, yAt, areaAt, consumer);
  std::size_t const last = count - pad;
  for (std::size_t i = 0; i < last; ++i) walk.step(i, differences[i]);
}

}  // namespace qarn::algorithm
