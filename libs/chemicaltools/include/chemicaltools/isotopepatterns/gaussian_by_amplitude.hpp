#pragma once

#include <cmath>

namespace qarn::math {

/// Standard deviation of a Gaussian per unit of its full width at half maximum: 1 / (2 sqrt(2 ln 2)).
inline constexpr double fwhmToSigma = 0.4246609001440095;

/// One Gaussian of given centre, sigma and amplitude (peak height) evaluated at every x of
/// [first, last): with z = (x - centre) / sigma the value is 0 for z above 100, the amplitude for
/// z = 0 and amplitude x exp(-z^2 / 2) otherwise. With `add` the values are added to the output
/// slots (from `out` on, one per x), without it they replace them.
template <class InputIt, class OutputIt>
void gaussianByAmplitude(InputIt first, InputIt last, OutputIt out, double centre, double sigma, double amplitude,
                         bool add) {
  for (; first != last; ++first, ++out) {
    double const z = (static_cast<double>(*first) - centre) / sigma;
    double value = 0.0;
    if (z == 0.0) {
      value = amplitude;
    } else if (!(z > 100.0)) {
      value = amplitude * std::exp(-z * z / 2.0);
    }
    if (add) {
      *out += value;
    } else {
      *out = value;
    }
  }
}

}  // namespace qarn::math
