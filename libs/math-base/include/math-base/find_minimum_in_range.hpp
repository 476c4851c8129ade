#pragma once

#include <qarn/diag/throw.hpp>

#include <cmath>
#include <stdexcept>

namespace qarn::math {

/// A local minimum of `f` in [a, b] by Brent's method: golden-section steps, replaced by the
/// minimum of the parabola through the three best points where that step is shorter than the
/// golden one and lands well inside the bracket. Needs no derivative; `f` is evaluated once at
/// a + c * (b - a) with c = (3 - sqrt(5)) / 2 and then once per iteration.
///
/// With m the bracket's midpoint, tol1 = 2^-26 * |x| + tol / 3 and tol2 = 2 * tol1, the search stops
/// at the best point x once |x - m| + (b - a) / 2 <= tol2, or after `maxIter` iterations; steps are
/// never shorter than tol1. The result is the best point found.
///
/// A negative (or NaN) tolerance throws std::runtime_error "findMinimumInRange(): tol < 0."; an
/// empty interval (b <= a, or a bound that is NaN) "findMinimumInRange(): b <= a." (with function,
/// file, line and stack trace attached). Exceptions of `f` propagate.
template <class F>
double findMinimumInRange(double a, double b, F&& f, double tol, unsigned maxIter = 100) {
  using std::fabs;
  if (!(tol >= 0)) QARN_THROW(std::runtime_error("findMinimumInRange(): tol < 0."));
  if (!(a < b)) QARN_THROW(std::runtime_error("findMinimumInRange(): b <= a."));

  constexpr double c = 0.3819660112501051;        // (3 - sqrt(5)) / 2
  constexpr double eps = 1.4901161193847656e-8;   // 2^-26, the square root of the machine epsilon
  double x = a + c * (b - a);
  double w = x;
  double v = x;
  double fx = f(x);
  double fw = fx;
  double fv = fx;

  for (unsigned iteration = 0; iteration < maxIter; ++iteration) {
    double const m = (a + b) / 2;
    double const tol1 = eps * fabs(x) + tol / 3;
    double const tol2 = 2 * tol1;
    if (fabs(x - m) + (b - a) / 2 <= tol2) break;

    // Golden step into the larger part of the bracket; a parabolic step replaces it only when it
    // is shorter and stays tol2 inside the bracket.
    double const e = m > x ? b - x : a - x;
    double d = c * e;

    if (fabs(x - w) >= tol1) {
      // Parabola through (x, fx), (w, fw), (v, fv): its minimum lies at x + p / q.
      double r = (x - w) * (fx - fv);
      double q = (x - v) * (fx - fw);
      double p = (x - v) * q - (x - w) * r;
      q = 2 * (q - r);
      if (q > 0) {
        p = -p;
      } else {
        q = -q;
      }
      if (fabs(p) < fabs(q * d) && p > q * (a - x + tol2) && p < q * (b - x - tol2)) d = p / q;
    }

    if (fabs(d) < tol1) d = d > 0 ? tol1 : -tol1;
    double const u = x + d;
    double const fu = f(u);

    if (fu <= fx) {
      if (u < x) {
        b = x;
      } else {
        a = x;
      }
      v = w;
      fv = fw;
      w = x;
      fw = fx;
      x = u;
      fx = fu;
    } else {
      if (u < x) {
        a = u;
      } else {
        b = u;
      }
      if (fu <= fw || w == x) {
        v = w;
        fv = fw;
        w = u;
        fw = fu;
      } else if (fu <= fv || v == x || v == w) {
        v = u;
        fv = fu;
      }
    }
  }
  return x;
}

}  // namespace qarn::math
