#pragma once

#include <math-functions/polynomial_evaluation.hpp>

#include <cmath>
#include <vector>

namespace qarn::math {

/// The function of the real-power polynomial element (mode 6) as a plain value, evaluated inline:
///
///   f(x) = P(x^s) * (x^s)^q      inside [lo - 1e-10, hi + 1e-10], x > 0 (f = c0 for x <= 0)
///   f(x) = f(b) + (x - b) f'(b)  outside, b the nearer range end,
///
/// with the coefficients c0..cN of P (an empty list is the single coefficient 0), the exponent
/// offset q and step s. The range is x when it has exactly two entries (a negative end becomes 0),
/// else {1e-10, 1}. The element of mode 6 evaluates through this class, so a caller holding one
/// gets the element's results bit for bit without its virtual dispatch. The two steps the
/// calibration models use are evaluated without the general power function: x^1 is x, and x^(1/2)
/// is the correctly rounded square root (x^(-1/2) its reciprocal).
class RealPowerPolynomial {
public:
  /// The function 0 on {1e-10, 1}.
  RealPowerPolynomial() : RealPowerPolynomial({}, {}, 0.0, 1.0) {}
  RealPowerPolynomial(std::vector<double> const& x, std::vector<double> const& y, double offset, double step)
      : coeffs_(detail::coefficientsFrom(y)),
        range_(rangeFrom(x)),
        degree_(static_cast<int>(coeffs_.size()) - 1),
        offset_(offset),
        step_(step) {}

  double operator()(double x) const {
    if (inside(x)) return insideValue(x);
    double const b = x <= range_[0] ? range_[0] : range_[1];
    return insideValue(b) + (x - b) * insideDerivative(b);
  }

  double derivative(double x) const {
    if (inside(x)) return insideDerivative(x);
    return insideDerivative(x <= range_[0] ? range_[0] : range_[1]);
  }

  std::vector<double> const& coefficients() const { return coeffs_; }
  std::vector<double> const& range() const { return range_; }
  double offset() const { return offset_; }
  double step() const { return step_; }

private:
  static std::vector<double> rangeFrom(std::vector<double> const& x) {
    if (x.size() != 2) return {1e-10, 1.0};
    return {x[0] < 0 ? 0.0 : x[0], x[1] < 0 ? 0.0 : x[1]};
  }

  bool inside(double x) const { return detail::insideRange(range_, x); }

  double power(double x) const {
    if (step_ == 1.0) return x;
    if (step_ == 0.5) return std::sqrt(x);
    return std::pow(x, step_);
  }

  double insideValue(double x) const {
    if (x <= 0) return coeffs_[0];
    double const u = power(x);
    double const p = detail::hornerValue(coeffs_, u);
    return offset_ == 0 ? p : p * std::pow(u, offset_);
  }

  // Exact derivative of the value formula: with u = x^s,
  // d/dx sum c_i u^(i+q) = s x^(s-1) u^(q-1) sum (i+q) c_i u^i, which for q = 0 is
  // x^(s-1) sum i s c_i x^(s(i-1)).
  double insideDerivative(double x) const {
    if (x <= 0) return degree_ >= 1 ? step_ * coeffs_[1] : 0.0;
    double const u = power(x);
    double const xs1 = step_ == 1.0 ? 1.0 : (step_ == 0.5 ? 1.0 / u : std::pow(x, step_ - 1));
    if (offset_ == 0) return step_ * xs1 * detail::hornerDerivative(coeffs_, u);
    double sum = 0;
    for (std::size_t i = coeffs_.size(); i-- > 0;) sum = sum * u + (static_cast<double>(i) + offset_) * coeffs_[i];
    return step_ * xs1 * std::pow(u, offset_ - 1) * sum;
  }

  std::vector<double> coeffs_;
  std::vector<double> range_;
  int degree_;
  double offset_;
  double step_;
};

}  // namespace qarn::math
