#pragma once

// Polynomial evaluation shared by the polynomial function elements and by callers that evaluate
// those functions inline.

#include <cstddef>
#include <vector>

namespace qarn::math::detail {

/// P(x) with coefficients in ascending powers (Horner's scheme); 0 for no coefficients.
inline double hornerValue(std::vector<double> const& c, double x) {
  double v = 0;
  for (std::size_t i = c.size(); i-- > 0;) v = v * x + c[i];
  return v;
}

/// P'(x) = sum_{i>=1} i c_i x^(i-1); 0 for degree 0.
inline double hornerDerivative(std::vector<double> const& c, double x) {
  double v = 0;
  for (std::size_t i = c.size(); i-- > 1;) v = v * x + static_cast<double>(i) * c[i];
  return v;
}

/// Copies y as coefficients; an empty y gives the single coefficient 0.
inline std::vector<double> coefficientsFrom(std::vector<double> const& y) {
  return y.empty() ? std::vector<double>{0.0} : y;
}

/// The range test of the polynomial elements with a range {lo, hi, ...}: lo - 1e-10 <= x <= hi + 1e-10.
inline bool insideRange(std::vector<double> const& range, double x) {
  constexpr double kTolerance = 1e-10;
  return range[0] - kTolerance <= x && x <= range[1] + kTolerance;
}

}  // namespace qarn::math::detail
