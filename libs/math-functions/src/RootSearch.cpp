#include "RootSearch.hpp"

#include <cmath>
#include <limits>

namespace qarn::math::detail {

namespace {

int signOf(double v) { return v > 0 ? 1 : (v < 0 ? -1 : 0); }

}  // namespace

NewtonResult newtonRaphsonIterate(std::function<double(double, double&)> const& g, double guess, double xmin,
                                  double xmax, int digits, std::uint32_t maxIterations) {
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

}  // namespace qarn::math::detail
