#pragma once

#include <cmath>

namespace qarn::calibration {

namespace detail {

/// The root of b * x + c = 0 for the degenerate quadratic (a = 0): -c / b for b > 0. A negative
/// slope throws std::runtime_error "Case b*x + c with negative slope."; b = 0 (or NaN) throws
/// "Polynomial is constant."; both with a stack trace.
double solveFlippedContinuedQuadraticEquationDegenerate(double b, double c);

}  // namespace detail

/// The root x = (-b + sqrt(D)) / (2a) of a x^2 + b x + c = 0 with D = b^2 - 4ac, and where no real
/// root exists (D < 0) its continuation (-b - sqrt(-D)) / (2a): the result is continuous and
/// strictly decreasing in c across D = 0. Each branch is written without cancellation. a = 0 is
/// the degenerate case above (a NaN a is not 0 and gives NaN); b = c = 0 gives the root 0.
inline double solveFlippedContinuedQuadraticEquation(double a, double b, double c) {
  if (a == 0) return detail::solveFlippedContinuedQuadraticEquationDegenerate(b, c);
  double const discriminant = b * b - 4 * a * c;
  if (discriminant >= 0) {
    double const root = std::sqrt(discriminant);
    if (b >= 0) {
      double const q = -0.5 * (b + root);
      // q = 0 only for b = 0 and D = 0, that is c = 0: the root is 0 (the limit from both sides),
      // where c / q would be 0 / 0.
      return q == 0 ? 0.0 : c / q;
    }
    return -0.5 * (b - root) / a;
  }
  double const root = std::sqrt(-discriminant);
  if (b > 0) return -(-0.5 * (-b - root)) / a;
  return (c - b * b / (2 * a)) / (-0.5 * (root - b));
}

}  // namespace qarn::calibration
