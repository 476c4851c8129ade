/*
 * Draws peak widths and apex positions for a span, keeping three sigma clear of both ends where
 * the span is wide enough.
 */
#include <synthcommon/elution_span.hpp>

#include <algorithm>

namespace synthcommon {

double ElutionSpan::sigma(Rng& rng, double low, double high) const {
  return std::min(rng.uniform(low, high), sigmaCap_);
}

double ElutionSpan::apex(Rng& rng, double sigma) const {
  const double low = first_ + 3.0 * sigma;
  const double high = last_ - 3.0 * sigma;
  // In a span of 0 to 100, sigma 20 gives low 60 and high 40, so the middle, 50, is used.
  return low < high ? rng.uniform(low, high) : 0.5 * (first_ + last_);
}

double ElutionSpan::denseApex(Rng& rng, double sigma, double window) const {
  const double middle = 0.5 * (first_ + last_);
  const double low = std::max(middle - 0.5 * window, first_ + 3.0 * sigma);
  const double high = std::min(middle + 0.5 * window, last_ - 3.0 * sigma);
  return low < high ? rng.uniform(low, high) : middle;
}

}  // namespace synthcommon
