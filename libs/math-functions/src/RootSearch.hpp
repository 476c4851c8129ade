#pragma once

#include <cstdint>
#include <functional>

namespace qarn::math::detail {

/// Result of a Newton-Raphson root search.
struct NewtonResult {
  double root;
  std::uint32_t iterations;  ///< function evaluations made (one per iteration)
};

/// Newton-Raphson iteration for g(x) = 0 kept inside [xmin, xmax], with the safeguards of the
/// classic bracketed Newton scheme: a zero derivative steps half-way towards the side that
/// changes sign, steps that do not halve within two iterations become bisection steps, and every
/// step updates the bracket. Stops when g is exactly 0, when the step falls below
/// |x| * 2^(1 - digits), when a bound is reached, or after maxIterations.
/// `g` returns g(x) and writes g'(x) into its second argument.
NewtonResult newtonRaphsonIterate(std::function<double(double, double&)> const& g, double guess, double xmin,
                                  double xmax, int digits, std::uint32_t maxIterations);

}  // namespace qarn::math::detail
