#pragma once

#include <datastructures/characteristic_point.hpp>

#include <cstddef>
#include <iterator>
#include <ranges>
#include <vector>

namespace qarn::algorithm::utils {

namespace details {

/// std::invalid_argument "size of x and y vector don't match".
[[noreturn]] void throwCurveSizeMismatch();
/// The plateau errors: "x.size() != y.size()" or "i_poi >= x.size()" (std::invalid_argument).
void checkPlateauArguments(std::size_t xSize, std::size_t ySize, std::size_t i);

/// Centroid of two points weighted by |y|, and the linear interpolation at it; equal x values
/// throw std::invalid_argument "points.get_x0() must not be points.get_x1()".
void linear_interpolation_centroid(double x0, double x1, double y0, double y1, double& xc, double& yc);

/// Extremum of the parabola through three points (or the middle sample when the curvature
/// contradicts the kind and `keepParabola` is off, or the centroid of the first two when the
/// points are collinear).
void parabolaExtremum(double x1, double y1, double x2, double y2, double x3, double y3, bool isMinimum, double& x,
                      double& y, bool keepParabola = false);

/// Merges runs of equal y values (ordered equality, NaN never equal) into one point each: the
/// mean x of the run's ends, the run's y and its middle sample index (rounded down).
template <std::ranges::random_access_range XRange, std::ranges::random_access_range YRange, class Y>
void replaceEqualYPoints(XRange const& x, YRange const& y, std::vector<double>& xs, std::vector<Y>& ys,
                         std::vector<std::size_t>& idx) {
  xs.clear();
  ys.clear();
  idx.clear();
  auto const n = static_cast<std::size_t>(std::ranges::size(y));
  if (n == 0) return;
  auto const xb = std::ranges::begin(x);
  auto const yb = std::ranges::begin(y);
  auto emit = [&](std::size_t s, std::size_t e) {
    if (s == e) xs.push_back(static_cast<double>(xb[s]));
    else xs.push_back((static_cast<double>(xb[s]) + static_cast<double>(xb[e])) / 2);
    ys.push_back(static_cast<Y>(yb[s]));
    idx.push_back((s + e) / 2);
  };
  std::size_t s = 0;
  for (std::size_t k = 1; k < n; ++k) {
    if (!(yb[k] == yb[s])) {
      emit(s, k - 1);
      s = k;
    }
  }
  emit(s, n - 1);
}

/// Appends a positive zero crossing (values from negative to positive) between merged points i
/// and i + 1, or through a zero at i between a negative and a positive neighbour; its value is
/// the slope there. Returns whether a point was appended.
template <class Y, class Out>
bool positiveZeroCrossing(std::vector<double> const& xs, std::vector<Y> const& ys, std::vector<std::size_t> const& idx,
                          std::size_t i, Out& out) {
  if (i + 1 >= ys.size()) return false;
  double const y0 = static_cast<double>(ys[i]);
  double const y1 = static_cast<double>(ys[i + 1]);
  if (y0 < 0 && y1 > 0) {
    double const dx = xs[i + 1] - xs[i];
    *out++ = CharacteristicPoint{kindOfCharacteristicPoint::positiveZeroCrossing, xs[i] + y1 * dx / (y1 - y0),
                                 (y1 - y0) / dx, idx[i]};
    return true;
  }
  if (i >= 1 && static_cast<double>(ys[i - 1]) < 0 && y0 == 0 && y1 > 0) {
    *out++ = CharacteristicPoint{kindOfCharacteristicPoint::positiveZeroCrossing, xs[i],
                                 (y1 - static_cast<double>(ys[i - 1])) / (xs[i + 1] - xs[i - 1]), idx[i]};
    return true;
  }
  return false;
}

/// The mirror image of positiveZeroCrossing: values from positive to negative.
template <class Y, class Out>
bool negativeZeroCrossing(std::vector<double> const& xs, std::vector<Y> const& ys, std::vector<std::size_t> const& idx,
                          std::size_t i, Out& out) {
  if (i + 1 >= ys.size()) return false;
  double const y0 = static_cast<double>(ys[i]);
  double const y1 = static_cast<double>(ys[i + 1]);
  if (y0 > 0 && y1 < 0) {
    double const dx = xs[i + 1] - xs[i];
    *out++ = CharacteristicPoint{kindOfCharacteristicPoint::negativeZeroCrossing, xs[i] + y1 * dx / (y1 - y0),
                                 (y1 - y0) / dx, idx[i]};
    return true;
  }
  if (i >= 1 && static_cast<double>(ys[i - 1]) > 0 && y0 == 0 && y1 < 0) {
    *out++ = CharacteristicPoint{kindOfCharacteristicPoint::negativeZeroCrossing, xs[i],
                                 (y1 - static_cast<double>(ys[i - 1])) / (xs[i + 1] - xs[i - 1]), idx[i]};
    return true;
  }
  return false;
}

}  // namespace details

/// True when sample i lies on a plateau of at least two equal values; then `centre` is the mean
/// x of its ends and `first`/`last` its outermost positions. An empty x gives false.
template <class Y>
bool characterizeSaturationPlateau(std::vector<double> const& x, std::vector<Y> const& y, std::size_t i,
                                   double& centre, std::size_t& first, std::size_t& last) {
  if (x.empty()) return false;
  details::checkPlateauArguments(x.size(), y.size(), i);
  first = i;
  last = i;
  while (first > 0 && y[first - 1] == y[i]) --first;
  while (last + 1 < y.size() && y[last + 1] == y[i]) ++last;
  if (first == last) return false;
  centre = (x[first] + x[last]) / 2;
  return true;
}

/// Refines the extremum at merged position i: the plateau centre, the centroid at the ends, or
/// the vertex of the parabola through the neighbours. A parabola that opens the wrong way for
/// the kind gives the sample itself unless `keepParabola` is set.
template <class Y>
void interpolate_maximum(std::vector<double> const& xs, std::vector<Y> const& ys, std::size_t i, bool isMinimum,
                         bool keepParabola, double& x, double& y) {
  x = 0.0;
  y = 0.0;
  std::size_t const m = xs.size();
  if (m == 1) {
    x = xs[i];
    y = static_cast<double>(ys[i]);
    return;
  }
  if (m == 2) {
    if (ys[0] != ys[1]) {
      details::linear_interpolation_centroid(xs[0], xs[1], static_cast<double>(ys[0]), static_cast<double>(ys[1]), x,
                                             y);
    } else {
      x = (xs[0] + xs[1]) / 2;
      y = static_cast<double>(ys[i]);
    }
    return;
  }
  double centre = 0.0;
  std::size_t first = 0;
  std::size_t last = 0;
  if (characterizeSaturationPlateau(xs, ys, i, centre, first, last)) {
    x = centre;
    y = static_cast<double>(ys[i]);
    return;
  }
  if (i == 0) {
    details::linear_interpolation_centroid(xs[0], xs[1], static_cast<double>(ys[0]), static_cast<double>(ys[1]), x, y);
    return;
  }
  if (i == m - 1) {
    details::linear_interpolation_centroid(xs[m - 2], xs[m - 1], static_cast<double>(ys[m - 2]),
                                           static_cast<double>(ys[m - 1]), x, y);
    return;
  }
  details::parabolaExtremum(xs[i - 1], static_cast<double>(ys[i - 1]), xs[i], static_cast<double>(ys[i]), xs[i + 1],
                            static_cast<double>(ys[i + 1]), isMinimum, x, y, keepParabola);
}

template <class Y>
void interpolate_maximum(std::vector<double> const& xs, std::vector<Y> const& ys, std::size_t i, bool isMinimum,
                         double& x, double& y) {
  interpolate_maximum(xs, ys, i, isMinimum, false, x, y);
}

/// Appends the characteristic points of a curve, after merging runs of equal values: the start
/// border (withBorders), the strict local maxima and minima refined to sub-sample precision and,
/// unless `extremaOnly`, the zero crossings between them (after a maximum only a crossing to
/// negative values is looked for, after a minimum only one to positive values), then the end
/// border (withBorders). Empty ranges give nothing; ranges of different lengths throw
/// std::invalid_argument.
template <std::ranges::random_access_range XRange, std::ranges::random_access_range YRange, class Out>
void curveDiscussion(XRange const& x, YRange const& y, Out out, bool extremaOnly = true, bool withBorders = true) {
  using Y = std::ranges::range_value_t<YRange>;
  auto const n = static_cast<std::size_t>(std::ranges::size(y));
  if (n == 0 && std::ranges::size(x) == 0) return;
  if (static_cast<std::size_t>(std::ranges::size(x)) != n) details::throwCurveSizeMismatch();
  std::vector<double> xs;
  std::vector<Y> ys;
  std::vector<std::size_t> idx;
  details::replaceEqualYPoints(x, y, xs, ys, idx);
  auto const xb = std::ranges::begin(x);
  auto const yb = std::ranges::begin(y);
  if (withBorders)
    *out++ = CharacteristicPoint{kindOfCharacteristicPoint::border, static_cast<double>(xb[0]),
                                 static_cast<double>(yb[0]), 0};
  std::size_t const m = xs.size();
  for (std::size_t i = extremaOnly ? 1 : 0; i + 1 < m; ++i) {
    bool isMax = false;
    bool isMin = false;
    if (i >= 1) {
      isMax = ys[i] > ys[i - 1] && ys[i] > ys[i + 1];
      isMin = !isMax && ys[i] < ys[i - 1] && ys[i] < ys[i + 1];
      if (isMax || isMin) {
        CharacteristicPoint p{isMax ? kindOfCharacteristicPoint::maximum : kindOfCharacteristicPoint::minimum, 0.0,
                              0.0, idx[i]};
        interpolate_maximum(xs, ys, i, isMin, false, p.x, p.y);
        *out++ = p;
      }
    }
    if (extremaOnly) continue;
    if (isMax) {
      details::negativeZeroCrossing(xs, ys, idx, i, out);
    } else if (isMin) {
      details::positiveZeroCrossing(xs, ys, idx, i, out);
    } else if (!details::negativeZeroCrossing(xs, ys, idx, i, out)) {
      details::positiveZeroCrossing(xs, ys, idx, i, out);
    }
  }
  if (withBorders)
    *out++ = CharacteristicPoint{kindOfCharacteristicPoint::border, static_cast<double>(xb[n - 1]),
                                 static_cast<double>(yb[n - 1]), n - 1};
}

}  // namespace qarn::algorithm::utils
