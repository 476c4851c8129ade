#pragma once

// The root search of the function elements, as templates over the function evaluated, so that a
// caller that inverts a function once per value (a calibration model per peak) calls it inline:
// no virtual dispatch and no allocation per search.

#include <cmath>
#include <cstdint>
#include <limits>

namespace qarn::math {

namespace detail {

inline int signOf(double v) { return v > 0 ? 1 : (v < 0 ? -1 : 0); }

}  // namespace detail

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
/// `g(x, d)` returns g(x) and writes g'(x) into d.
template <class G>
NewtonResult newtonRaphsonIterate(G const& g, double guess, double xmin, double xmax, int digits,
                                  std::uint32_t maxIterations) {
  using detail::signOf;
  double f0 = 0;
  double f1 = 0;
  double lastF0 = 0;
  double result = guess;
  double const factor = std::ldexp(1.0, 1 - digits);
  double delta = std::numeric_limits<double>::max();
  double delta1 = delta;
  double delta2 = delta;
  std::uint32_t count = maxIterations;

  do {
    lastF0 = f0;
    delta2 = delta1;
    delta1 = delta;
    f0 = g(result, f1);
    --count;
    if (f0 == 0) break;
    if (f1 == 0) {
      // Zero derivative: pretend a previous step at the far bound on the first iteration, then
      // move half-way towards the bound on the side where the sign changes.
      if (lastF0 == 0) {
        guess = (result == xmin) ? xmax : xmin;
        double unused = 0;
        lastF0 = g(guess, unused);
        delta = guess - result;
      }
      if (signOf(lastF0) * signOf(f0) < 0) {
        delta = delta < 0 ? (result - xmin) / 2 : (result - xmax) / 2;
      } else {
        delta = delta < 0 ? (result - xmax) / 2 : (result - xmin) / 2;
      }
    } else {
      delta = f0 / f1;
    }
    if (std::fabs(delta * 2) > std::fabs(delta2)) {
      // The last two steps did not converge: bisect towards the bound in the step's direction.
      double const shift = delta > 0 ? (result - xmin) / 2 : (result - xmax) / 2;
      if (result != 0 && std::fabs(shift) > std::fabs(result)) {
        delta = signOf(delta) * result;
      } else {
        delta = shift;
      }
      delta1 = 3 * delta;
      delta2 = 3 * delta;
    }
    guess = result;
    result -= delta;
    if (result <= xmin) {
      delta = 0.5 * (guess - xmin);
      result = guess - delta;
      if (result == xmin || result == xmax) break;
    } else if (result >= xmax) {
      delta = 0.5 * (guess - xmax);
      result = guess - delta;
      if (result == xmin || result == xmax) break;
    }
    if (delta > 0) {
      xmax = guess;
    } else {
      xmin = guess;
    }
  } while (count && std::fabs(result * factor) < std::fabs(delta));

  return NewtonResult{result, maxIterations - count};
}

/// The limits of the element root search.
inline constexpr int kRootSearchDigits = 53;
inline constexpr std::uint32_t kRootSearchMaxIterations = 2600;
/// Absolute, in the unit of y.
inline constexpr double kRootSearchAcceptedResidual = 1e-6;

/// Solves f(x) = y in [xmin, xmax] from `start`, the root search of every function element:
/// when f(xmin) - y and f(xmax) - y have the same sign (product positive) it fails at once and
/// returns `start` with the residual f(start) - y; otherwise the Newton-Raphson iteration above
/// with 53 digits and at most 2600 iterations, successful when |f(x) - y| <= 1e-6 within the
/// iteration limit. `f(x)` gives the value and `df(x)` the derivative.
template <class F, class D>
double rootSearch(F const& f, D const& df, double y, double start, double xmin, double xmax, bool& success,
                  double& residual) {
  double const rLo = f(xmin) - y;
  double const rHi = f(xmax) - y;
  if (rLo * rHi > 0) {
    success = false;
    residual = f(start) - y;
    return start;
  }
  auto const g = [&](double x, double& dg) {
    dg = df(x);
    return f(x) - y;
  };
  NewtonResult const r = newtonRaphsonIterate(g, start, xmin, xmax, kRootSearchDigits, kRootSearchMaxIterations);
  residual = f(r.root) - y;
  success = std::fabs(residual) <= kRootSearchAcceptedResidual && r.iterations < kRootSearchMaxIterations;
  return r.root;
}

}  // namespace qarn::math
