/*
 * Decides whether an isotope envelope is shaped like a single hill, given its values in order and
 * a tolerated dip in percent. EvalShape first checks that the maximum lies in an allowed stretch,
 * then tests the steps between neighbours, and last the steps between values two apart. A stage
 * that settles the answer returns at once, so the later ones see only envelopes still in doubt. An
 * empty input counts as acceptable.
 */
#include <ms-deconvolution/envelope_shape.hpp>

#include <ms-deconvolution/deconvolution_constants.hpp>

#include <cmath>
#include <cstddef>

namespace qarn::algorithm::msdeconvolution_legacy {

namespace {

// Differences values[j + step] - values[j], negated from the maximum position on, then centred:
// returns the mean (single precision) that was subtracted.
float centredDifferences(std::vector<float> const& values, std::size_t step, std::size_t maxPosition,
                         std::vector<float>& out) {
  // The size must exceed step, or this unsigned subtraction wraps or yields a zero divisor for the
  // mean; EvalShape returns before the calls for shorter inputs.
  std::size_t const count = values.size() - step;
  out.resize(count);
  float sum = 0.0f;
  for (std::size_t j = 0; j < count; ++j) {
    float const d = values[j + step] - values[j];
    // Rises before the maximum and falls after it both come out positive, so a negative value
    // marks a dip on either side.
    out[j] = j >= maxPosition ? -d : d;
    sum += out[j];
  }
  float const mean = sum / static_cast<float>(count);
  for (float& d : out) d -= mean;
  return mean;
}

bool allWithin(std::vector<float> const& d, float limit) {
  for (float v : d)
    if (std::abs(v) > limit) return false;
  return true;
}

bool someBeyondFrom(std::vector<float> const& d, std::size_t first, float limit) {
  for (std::size_t j = first; j < d.size(); ++j)
    if (std::abs(d[j]) > limit) return true;
  return false;
}

// A value below -limit followed later by one above +limit among the first `count` uncentred values.
bool dipThenRise(std::vector<float> const& d, float mean, std::size_t count, float limit) {
  bool dipped = false;
  for (std::size_t j = 0; j < count && j < d.size(); ++j) {
    float const v = d[j] + mean;
    if (dipped && v > limit) return true;
    if (v < -limit) dipped = true;
  }
  return false;
}

}  // namespace

bool EvalShape(std::vector<float> const& values, double cutoffPercent) {
  std::size_t const n = values.size();
  if (n == 0) return true;
  double const c = cutoffPercent / 100.0;
  std::size_t const start = n > 3 ? n / 4 : 1;

  // The maximum: the first value, or a strictly greater one from `start` on.
  std::size_t p = 0;
  for (std::size_t j = start; j < n; ++j)
    if (values[j] > values[p]) p = j;

  double const nd = static_cast<double>(n);
  // With eight values and a cutoff of 50, lo is 1 and hi is 7, so a maximum at index 0 is
  // rejected; a cutoff of 100 lowers lo to 0.
  std::int32_t const lo = truncateToInt32((1.0 - c) * nd * 0.25 + 0.5);
  double const k = nd * 3.0 * 0.25 - 1.0;
  std::int32_t const hi = truncateToInt32((nd - k) * c + k + 0.5);
  auto const position = static_cast<std::int32_t>(p);
  if (position < lo || position > hi) return false;
  if (n == 1) return true;

  std::vector<float> d;
  float const mu = centredDifferences(values, 1, p, d);
  // A cutoff of 50, a maximum of 80 and eight values give 5.25 * 10 = 52.5.
  float const t = static_cast<float>(cutoffPercent * 9.5 / 100.0 + 0.5) * (values[p] / static_cast<float>(n));
  if (allWithin(d, t)) return true;
  if (n < 6) return false;
  // Large steps before `start` are forgiven unless a strong dip is followed by a strong rise
  // there.
  if (!someBeyondFrom(d, start, t) && !dipThenRise(d, mu, start, 3.0f * t)) return true;

  std::vector<float> e;
  float const nu = centredDifferences(values, 2, p, e);
  float const t2 = 1.5f * t;
  if (allWithin(e, t2)) return true;
  if (someBeyondFrom(e, start, t2)) return false;
  return !dipThenRise(e, nu, start, 3.0f * t2);
}

}  // namespace qarn::algorithm::msdeconvolution_legacy
