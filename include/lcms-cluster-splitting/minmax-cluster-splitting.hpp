#pragma once

#include <datastructures/characteristic_point.hpp>
#include <datastructures/curve_discussion.hpp>
#include <math-base/median.hpp>
#include <qarn/diag/throw.hpp>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <iterator>
#include <limits>
#include <ranges>
#include <stdexcept>
#include <type_traits>
#include <utility>
#include <vector>

namespace qarn::algorithm {

namespace details {

/// Running maxima of the maxima heights of the stretch [indexP1, indexP2] of `points`, from
/// the left (leftMax) and from the right (rightMax). Before the first maximum the left maximum
/// is that maximum's height, after the last maximum the right maximum likewise; without maxima
/// both stay as they were (0 in fresh arrays). End points never count. An index outside the
/// points throws std::invalid_argument "indexP1 and indexP2 don't match the size of points".
template <class Points>
void cumulativeMaxima(Points const& points, std::size_t indexP1, std::size_t indexP2, std::vector<double>& leftMax,
                      std::vector<double>& rightMax) {
  if (std::max(indexP1, indexP2) >= std::size(points))
    QARN_THROW(std::invalid_argument("indexP1 and indexP2 don't match the size of points"));
  auto const isMax = [&](std::size_t j) { return points[j].kind == kindOfCharacteristicPoint::maximum; };
  for (std::size_t j = indexP1; j <= indexP2; ++j) {
    if (isMax(j)) {
      for (std::size_t k = indexP1; k <= j; ++k) leftMax[k] = points[j].y;
      break;
    }
  }
  for (std::size_t j = indexP2 + 1; j-- > indexP1;) {
    if (isMax(j)) {
      for (std::size_t k = j; k <= indexP2; ++k) rightMax[k] = points[j].y;
      break;
    }
  }
  double running = leftMax[indexP1];
  for (std::size_t j = indexP1; j <= indexP2; ++j) {
    if (isMax(j)) running = std::max(running, points[j].y);
    leftMax[j] = running;
  }
  running = rightMax[indexP2];
  for (std::size_t j = indexP2 + 1; j-- > indexP1;) {
    if (isMax(j)) running = std::max(running, points[j].y);
    rightMax[j] = running;
  }
}

/// Recursive valley search on the characteristic points [indexP1, indexP2]: the best minimum
/// that is deep enough against the highest maximum on each side (ratio above F, difference
/// above delta) and at least d profile positions from both ends of the stretch is a split;
/// then both halves are searched. Appends the profile indices of the splits in ascending order.
template <class Points, class OutputIt>
void minmax_split_recursion(Points const& points, std::size_t indexP1, std::size_t indexP2, double F, double delta,
                            std::size_t d, OutputIt out) {
  if (indexP2 - indexP1 + 1 <= 2) return;
  std::size_t const count = std::size(points);
  std::vector<double> leftMax(count, 0.0);
  std::vector<double> rightMax(count, 0.0);
  cumulativeMaxima(points, indexP1, indexP2, leftMax, rightMax);

  auto const isMax = [&](std::size_t j) { return points[j].kind == kindOfCharacteristicPoint::maximum; };
  std::size_t const start =
      indexP1 > 0 && isMax(indexP1) ? points[indexP1 - 1].index : points[indexP1].index;
  std::size_t const end = indexP2 + 1 < count && isMax(indexP2) ? points[indexP2 + 1].index : points[indexP2].index;

  std::size_t best = count;
  double bestScore = 0.0;
  double bestHeight = 0.0;
  std::size_t bestLeft = 0;
  std::size_t bestRight = 0;
  for (std::size_t j = indexP1; j <= indexP2; ++j) {
    if (points[j].kind != kindOfCharacteristicPoint::minimum) continue;
    double const y = points[j].y;
    std::size_t const i = points[j].index;
    std::size_t const left = i - start;
    std::size_t const right = end - i;
    double const L = leftMax[j];
    double const R = rightMax[j];
    if (!(L / y > F && R / y > F && L - y > delta && R - y > delta && left >= d && right >= d)) continue;
    double const score = (L / y) * (R / y);
    if (score > bestScore || (score == bestScore && y < bestHeight)) {
      best = j;
      bestScore = score;
      bestHeight = y;
      bestLeft = left;
      bestRight = right;
    }
  }
  if (best == count) return;
  if (bestLeft >= d) minmax_split_recursion(points, indexP1, best - 1, F, delta, d, out);
  if (std::min(bestLeft, bestRight) >= d) *out++ = points[best].index;
  if (bestRight >= d) minmax_split_recursion(points, best + 1, indexP2, F, delta, d, out);
}

/// The values of three lag-two differences of `window` (in place: x[k+6] - 3x[k+4] + 3x[k+2] -
/// x[k], formed by three passes). Fewer than seven values throw std::logic_error.
template <class T>
void lagTwoDifferencesThrice(std::vector<T>& window) {
  if (window.size() < 7) QARN_THROW(std::logic_error("data.size() < k*4-1"));
  for (int pass = 0; pass < 3; ++pass) {
    for (std::size_t k = 0; k + 2 < window.size(); ++k) window[k] = window[k + 2] - window[k];
    window.resize(window.size() - 2);
  }
}

}  // namespace details

/// Splits a profile (a random-access range of numbers; positions are the x axis) at its deep
/// valleys. `splits` is cleared and receives the split indices in ascending order: a split s
/// means the piece right of the cut begins at position s. F is the minimum ratio and delta the
/// minimum difference between the highest maximum on each side and the valley; d is the minimum
/// number of positions between a split and either end of the stretch it splits.
template <std::ranges::random_access_range Profile, class Splits>
void minmax_split(Profile const& profile, double F, double delta, std::size_t d, Splits& splits) {
  splits.clear();
  std::size_t const n = static_cast<std::size_t>(std::ranges::size(profile));
  if (d > n) return;
  auto const y = std::ranges::begin(profile);
  std::vector<double> x(n);
  for (std::size_t i = 0; i < n; ++i) x[i] = static_cast<double>(i);
  std::vector<utils::CharacteristicPoint> points;
  utils::curveDiscussion(x, profile, std::back_inserter(points));

  double smallest = std::numeric_limits<double>::infinity();
  for (std::size_t i = 0; i < n; ++i) smallest = std::min(smallest, static_cast<double>(y[i]));
  for (auto& p : points)
    if (p.y < 0) p.y = smallest;

  std::vector<std::size_t> found;
  details::minmax_split_recursion(points, 0, points.size() - 1, F, delta, d, std::back_inserter(found));
  for (std::size_t h : found) {
    if (h >= 1 && h + 1 < n) {
      double const here = static_cast<double>(y[h]);
      if (static_cast<double>(y[h + 1]) - here > static_cast<double>(y[h - 1]) - here) ++h;
    }
    splits.push_back(h);
  }
}

namespace details {

/// The terms of one profile in the noise-model estimate of `calcNoiseModelParam`: per counted
/// window, in window order, log(mu) and log(sigma), appended to `terms`.
template <class Profile>
void noiseModelTerms(Profile const& profile, std::vector<std::pair<double, double>>& terms) {
  using Value = std::remove_cvref_t<std::ranges::range_value_t<Profile>>;
  using Acc = std::conditional_t<std::is_floating_point_v<Value>, Value, double>;
  std::size_t const n = static_cast<std::size_t>(std::ranges::size(profile));
  if (n < 15) return;
  std::size_t const w = n < 30 ? n : 30;
  std::size_t const windows = n < 30 ? 1 : n / 30;
  auto const values = std::ranges::begin(profile);
  std::vector<Acc> window;
  std::vector<double> magnitudes;
  for (std::size_t k = 0; k < windows; ++k) {
    window.assign(w, Acc{});
    Acc sum{};
    for (std::size_t i = 0; i < w; ++i) {
      window[i] = static_cast<Acc>(values[30 * k + i]);
      sum += window[i];
    }
    double const mu = static_cast<double>(sum / static_cast<Acc>(w));
    lagTwoDifferencesThrice(window);
    magnitudes.resize(window.size());
    for (std::size_t i = 0; i < window.size(); ++i) magnitudes[i] = std::fabs(static_cast<double>(window[i]));
    double const sigma = 0.3315199 * math::median(magnitudes.begin(), magnitudes.end());
    if (mu > 1 && sigma > 1) terms.emplace_back(std::log(mu), std::log(sigma));
  }
}

/// The running sums of the noise-model terms, added in the order given.
struct NoiseModelSums {
  double sumLogSigma = 0.0;
  double sumLogMu = 0.0;
  std::size_t counted = 0;

  void add(std::vector<std::pair<double, double>> const& terms) {
    for (auto const& [logMu, logSigma] : terms) {
      sumLogMu += logMu;
      sumLogSigma += logSigma;
      ++counted;
    }
  }
  /// The geometric mean of sigma / sqrt(mu), 0 without counted window.
  double estimate() const {
    if (counted == 0) return 0.0;
    return std::exp((sumLogSigma - 0.5 * sumLogMu) / static_cast<double>(counted));
  }
};

}  // namespace details

/// Estimate s of the noise model in which the noise standard deviation at intensity mu is
/// s * sqrt(mu), from a list of profiles (ranges of numbers). Profiles of fewer than 15 values
/// are skipped; a profile below 30 values is one window, a longer one floor(n / 30) windows of
/// 30 from its start. Per window: mu its mean, sigma 0.3315199 times the median absolute triple
/// lag-two difference; windows with mu > 1 and sigma > 1 count. Result: the geometric mean of
/// sigma / sqrt(mu) over the counted windows, 0 when none counts. Floating-point profiles are
/// summed and differenced in their own type, integer ones in double. The terms of the profiles
/// may be found apart (`details::noiseModelTerms`) and added in profile order to the same result.
template <class Profiles>
double calcNoiseModelParam(Profiles const& profiles) {
  details::NoiseModelSums sums;
  std::vector<std::pair<double, double>> terms;
  for (auto const& profile : profiles) {
    terms.clear();
    details::noiseModelTerms(profile, terms);
    sums.add(terms);
  }
  return sums.estimate();
}

/// Split delta from the noise-model estimate s, the delta factor f and the split factor F:
/// 2 f^2 s^2 (F + 1) / (F - 1), evaluated as ((f s s) (F + 1) / (F - 1)) 2 f.
inline double splitDeltaFromNoiseModel(double s, double f, double F) { return ((f * s * s) * (F + 1) / (F - 1)) * 2 * f; }

}  // namespace qarn::algorithm
