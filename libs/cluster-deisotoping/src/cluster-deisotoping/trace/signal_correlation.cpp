/*
 * Searches for the time shift of a second trace at which it correlates best with the first, and
 * tells a smooth profile from scatter. For each shift with enough overlap, correlateSignals cuts
 * both traces to the common range with findRange, interpolates trace 2 at the times of trace 1 and
 * passes the two value lists to pearson. followsProfile cuts its window with the same findRange.
 * Retention times must ascend, because the binary searches and the interpolation cursor depend on
 * it.
 */
#include <cluster-deisotoping/trace/signal_correlation.hpp>

#include <qarn/diag/throw.hpp>

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>
#include <vector>

namespace qarn::math::interpolation_details {

// Queries must ascend too: the cursor k only moves forward, which keeps the whole pass linear in
// samples plus queries. Queries outside x take the nearest end value instead of being
// extrapolated.
void interpolate_LC_worker(std::span<float const> x, std::span<float const> y, std::span<float const> queries,
                           std::span<float> output, LinearInterpolate<float> const& rule) {
  if (x.size() != y.size()) QARN_THROW(std::invalid_argument("x size not equal y size"));
  if (x.empty()) QARN_THROW(std::invalid_argument("x must not be empty"));
  if (output.size() < queries.size()) QARN_THROW(std::invalid_argument("output size not equal query size"));
  std::size_t const last = x.size() - 1;
  std::size_t k = 0;
  for (std::size_t i = 0; i < queries.size(); ++i) {
    float const q = queries[i];
    if (q <= x[0]) {
      output[i] = y[0];
    } else if (q >= x[last]) {
      output[i] = y[last];
    } else {
      // x[0] < q < x[last]: the cursor stops at the last sample at or below q, before the end.
      while (k + 1 < last && x[k + 1] <= q) ++k;
      float const t = (q - x[k]) / (x[k + 1] - x[k]);
      // Within epsilon of a sample its value is taken as it is, without rounding from the weighted
      // sum.
      if (t < rule.epsilon) output[i] = y[k];
      else if (1.0f - t < rule.epsilon) output[i] = y[k + 1];
      else output[i] = y[k] * (1.0f - t) + t * y[k + 1];
    }
  }
}

}  // namespace qarn::math::interpolation_details

namespace qarn::algorithm::utils {

namespace details {

// Returns views into x and y, not copies, so the caller's arrays must outlive them. Each limit
// snaps to the nearer sample: for x = 1, 2, 3, 4 the limits 1.4 and 3.4 select 1, 2, 3. Crossed
// limits collapse to their midpoint.
void findRange(std::span<float const> x, std::span<float const> y, float lower, float upper,
               std::span<float const>& xOut, std::span<float const>& yOut) {
  if (x.size() != y.size()) QARN_THROW(std::invalid_argument("sizes of x and y don't match."));
  if (lower > upper) lower = upper = (lower + upper) / 2;
  std::size_t const n = x.size();
  if (n == 0) {
    xOut = x;
    yOut = y;
    return;
  }
  auto const firstAtOrAbove = [&](std::size_t from, float v) {
    return static_cast<std::size_t>(std::lower_bound(x.begin() + static_cast<std::ptrdiff_t>(from), x.end(), v) -
                                    x.begin());
  };
  std::size_t begin = firstAtOrAbove(0, lower);
  if (begin == n) begin = n - 1;
  else if (begin > 0 && (x[begin - 1] + x[begin]) / 2 > lower) --begin;

  std::size_t const q = firstAtOrAbove(begin, upper);
  std::size_t end = n;
  // The sample at q belongs to the range only if upper lies past the midpoint before it. With both
  // limits exactly on one midpoint, such as 1.5 between 1 and 2, the range is empty.
  if (q < n) end = q == 0 || (x[q - 1] + x[q]) / 2 < upper ? q + 1 : q;
  xOut = x.subspan(begin, end - begin);
  yOut = y.subspan(begin, end - begin);
}

}  // namespace details

namespace {

/// Pearson correlation with every sum in single precision; 0 when either side's variance is
/// below 1e-12.
float pearson(std::span<float const> a, std::span<float const> b) {
  float sa = 0, sb = 0, saa = 0, sbb = 0, sab = 0;
  for (std::size_t i = 0; i < a.size(); ++i) {
    sa += a[i];
    sb += b[i];
    saa += a[i] * a[i];
    sbb += b[i] * b[i];
    sab += a[i] * b[i];
  }
  auto const n = static_cast<float>(a.size());
  float const ma = sa / n;
  float const mb = sb / n;
  // This is the sum of squared deviations, not divided by n, since n cancels in the final
  // quotient. A flat signal returns here before it can cause a division by zero.
  float const va = saa - ma * ma * n;
  if (va < 1e-12f) return 0.0f;
  float const vb = sbb - mb * mb * n;
  if (vb < 1e-12f) return 0.0f;
  return (sab - n * ma * mb) / std::sqrt(va * vb);
}

}  // namespace

// Tries the shifts from -c to c steps, each added to the times of trace 2. All three results are
// NaN if either trace is empty or no shift qualifies; corrZero alone stays NaN if only the
// unshifted position fails the checks.
void correlateSignals(std::span<float const> x1, std::span<float const> y1, std::span<float const> x2,
                      std::span<float const> y2, double step, double maxShift, double minOverlap,
                      std::uint64_t minPoints, double& corrZero, double& best, double& bestShift) {
  if (x1.size() != y1.size() || x2.size() != y2.size())
    QARN_THROW(std::invalid_argument("sizes of x and y don't match."));
  constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
  corrZero = kNaN;
  best = kNaN;
  bestShift = kNaN;
  if (x1.empty() || x2.empty()) return;

  step = std::fabs(step);
  std::int64_t c = 0;
  if (step > 0) {
    double const span = static_cast<double>(std::max(x1.back(), x2.back())) -
                        static_cast<double>(std::min(x1.front(), x2.front()));
    // Shifts beyond the joint extent of both traces are pointless, so the extent caps them. A step
    // of 0.5 with maxShift 2 and extent 10 gives c = 4, hence nine candidates from -2 to 2.
    double const shifts = std::min(std::fabs(maxShift), span) / step;
    // Bounded before the conversion; NaN counts no shifts.
    if (shifts >= 1.0) c = static_cast<std::int64_t>(std::min(shifts, 1e15));
  }

  // Scratch arrays reused by the calls of one thread: the shifted retention times of trace 2 and
  // its values at trace 1's positions.
  thread_local std::vector<float> shifted;
  thread_local std::vector<float> interpolated;
  // An overlap without samples gives no correlation, whatever the minimum asks for.
  std::uint64_t const needed = std::max<std::uint64_t>(minPoints, 1);

  best = std::numeric_limits<double>::lowest();
  bool computed = false;
  for (std::int64_t i = -c; i <= c; ++i) {
    auto const s = static_cast<float>(static_cast<double>(i) * step);
    float const a2 = x2.front() + s;
    float const b2 = x2.back() + s;
    float const lo = std::max(a2, x1.front());
    float const hi = std::min(b2, x1.back());
    // The overlap is measured against the joint extent: traces over 0 to 10 and 5 to 15 share 5 of
    // 15, a third. Zero width means that all samples sit at one time, which passes without the
    // division.
    float const width = std::max(b2, x1.back()) - std::min(a2, x1.front());
    if (!(width == 0 || (static_cast<double>(hi) - static_cast<double>(lo)) / static_cast<double>(width) >= minOverlap))
      continue;

    std::span<float const> x2s = x2;
    if (s != 0) {
      shifted.resize(x2.size());
      for (std::size_t k = 0; k < x2.size(); ++k) shifted[k] = x2[k] + s;
      x2s = shifted;
    }
    std::span<float const> p1x, p1y, p2x, p2y;
    details::findRange(x1, y1, lo, hi, p1x, p1y);
    details::findRange(x2s, y2, lo, hi, p2x, p2y);
    if (p1x.size() < needed || p2x.size() < needed) continue;

    interpolated.resize(p1x.size());
    math::interpolation_details::interpolate_LC_worker(p2x, p2y, p1x, interpolated,
                                                       math::interpolation_details::LinearInterpolate<float>{1.1920929e-7f});
    double const r = pearson(p1y, std::span<float const>(interpolated.data(), p1x.size()));
    computed = true;
    if (i == 0) corrZero = r;
    // The strict comparison keeps the first of equal correlations, which is the lowest shift.
    if (r > best) {
      best = r;
      bestShift = s;
    }
  }
  if (!computed) {
    best = kNaN;
    bestShift = kNaN;
  }
}

// Compares the steps between neighbours with the spread around the mean. Values 1, 2, 3, 4, 5 give
// 4 against 10 and pass; 1, 5, 1, 5, 1 give 64 against 19.2 and fail. Fewer than five samples or a
// flat window count as following a profile.
bool followsProfile(std::span<float const> x, std::span<float const> y, float lower, float upper) {
  std::span<float const> px, py;
  details::findRange(x, y, lower, upper, px, py);
  std::size_t const n = py.size();
  if (n < 5) return true;
  double mean = 0.0;
  for (float const v : py) mean += v;
  mean /= static_cast<double>(n);
  double squares = 0.0;
  for (float const v : py) squares += (v - mean) * (v - mean);
  if (!(squares > 0.0)) return true;
  double successive = 0.0;
  for (std::size_t k = 1; k < n; ++k) {
    double const d = static_cast<double>(py[k]) - py[k - 1];
    successive += d * d;
  }
  // Mean square successive difference against the variance, both over their degrees of freedom.
  return successive / static_cast<double>(n - 1) < squares / static_cast<double>(n - 1);
}

}  // namespace qarn::algorithm::utils
