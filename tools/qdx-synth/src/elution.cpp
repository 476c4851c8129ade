#include "elution.hpp"

#include <cmath>
#include <numbers>

namespace qdxsynth::detail {
namespace {

/// Log of the exponentially modified Gaussian (unscaled) at z = (t - centre) / sigma, with the
/// time constant r = tau / sigma: exp(1 / (2 r^2) - z / r) x erfc((1 / r - z) / sqrt 2).
double logShape(double z, double r) {
  const double tail = std::erfc((1.0 / r - z) / std::numbers::sqrt2);
  if (!(tail > 0.0)) {
    return -HUGE_VAL;  // far before the apex: below what a double holds
  }
  return 0.5 / (r * r) - z / r + std::log(tail);
}

}  // namespace

Elution Elution::gaussian(double apex, double sigma) {
  Elution e;
  e.rtApex = apex;
  e.rtSigma = sigma;
  e.rtCentre = apex;
  return e;
}

Elution Elution::tailing(double apex, double sigma, double tau) {
  if (!(tau > 0.0)) {
    return gaussian(apex, sigma);
  }
  const double r = tau / sigma;
  // The apex lies between the centre and the centre plus tau (z from 0 to r), where the shape is
  // log-concave: a golden-section search finds it to far below a tick.
  constexpr double kInverseGolden = 0.6180339887498949;
  double low = -0.5;
  double high = r + 0.5;
  double a = high - kInverseGolden * (high - low);
  double b = low + kInverseGolden * (high - low);
  double fa = logShape(a, r);
  double fb = logShape(b, r);
  for (int i = 0; i < 90; ++i) {
    if (fa < fb) {
      low = a;
      a = b;
      fa = fb;
      b = low + kInverseGolden * (high - low);
      fb = logShape(b, r);
    } else {
      high = b;
      b = a;
      fb = fa;
      a = high - kInverseGolden * (high - low);
      fa = logShape(a, r);
    }
  }
  const double zApex = 0.5 * (low + high);
  Elution e;
  e.rtApex = apex;
  e.rtSigma = sigma;
  e.rtTau = tau;
  e.rtCentre = apex - zApex * sigma;
  e.logPeak = logShape(zApex, r);
  return e;
}

double Elution::weight(double t) const {
  if (rtTau == 0.0) {
    const double dt = t - rtApex;
    return std::exp(-dt * dt / (2.0 * rtSigma * rtSigma));
  }
  return std::exp(logShape((t - rtCentre) / rtSigma, rtTau / rtSigma) - logPeak);
}

}  // namespace qdxsynth::detail
