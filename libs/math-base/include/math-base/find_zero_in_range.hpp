#pragma once

#include <cmath>
#include <stdexcept>

namespace qarn::math {

/// A zero of `f` in [a, b] by Brent's method (secant and inverse quadratic interpolation, falling
/// back to bisection). The caller guarantees a sign change (f > 0 at one end, f <= 0 at the other);
/// it is not checked.
///
/// - a >= b throws std::runtime_error "findZeroInRange(): b <= a." (plain, without stack trace).
/// - The search stops at the best point B once half the bracket is within
///   tol1 = 2^-51 * |B| + tol / 2, or when f(B) is exactly 0.
/// - At most `maxIter` evaluations (at least one) are made after the two at the ends; after the
///   last one the newest point is returned without a convergence test.
/// - When `iterations` is not null it receives the number of evaluations made after the two at the
///   ends.
///
/// Values of f that are not numbers or infinite fail every interpolation test, so the step falls
/// back to bisection there.
template <class T, class F>
T findZeroInRange(T a, T b, F f, T tol, unsigned maxIter, unsigned* iterations) {
  using std::fabs;
  if (a >= b) throw std::runtime_error("findZeroInRange(): b <= a.");

  T const fa = f(a);
  T const fb = f(b);
  // B: best point so far; C: contrapoint (f changes sign between B and C); P: previous best point;
  // N: newest point.
  T B = a, fB = fa;
  T C = a, fC = fa;
  T N = b, fN = fb;
  T P = a, fP = fa;
  T e = b - a;
  unsigned evaluations = 0;
  auto report = [&](T result) {
    if (iterations != nullptr) *iterations = evaluations;
    return result;
  };

  for (;;) {
    if (fabs(fN) > fabs(fC)) {
      P = N;
      fP = fN;
      B = C;
      fB = fC;
      C = N;
      fC = fN;
    } else {
      P = B;
      fP = fB;
      B = N;
      fB = fN;
    }

    T const tol1 = T(4.440892098500626e-16) * fabs(B) + T(0.5) * tol;  // 2^-51 |B| + tol / 2
    T const half = (C - B) / 2;
    if (fabs(half) <= tol1 || fB == 0) return report(B);

    T d = half;
    if (fabs(e) >= tol1 && fabs(fP) > fabs(fB)) {
      T const s = fB / fP;
      T p;
      T q;
      if (C == P) {
        p = 2 * half * s;
        q = 1 - s;
      } else {
        T const qq = fP / fC;
        T const r = fB / fC;
        p = s * (2 * half * qq * (qq - r) - (B - P) * (r - 1));
        q = (qq - 1) * (r - 1) * (s - 1);
      }
      if (p > 0) {
        q = -q;
      } else {
        p = -p;
      }
      if (p < T(0.75) * (C - B) * q - T(0.5) * fabs(tol1 * q) && p < fabs(T(0.5) * e * q)) d = p / q;
    }
    if (fabs(d) < tol1) d = d > 0 ? tol1 : -tol1;

    N = B + d;
    fN = f(N);
    e = N - B;
    if ((fN > 0 && fC > 0) || (fN < 0 && fC < 0)) {
      C = B;
      fC = fB;
    }
    ++evaluations;
    if (evaluations >= maxIter) return report(N);
  }
}

}  // namespace qarn::math
