/*
 * Converts between scan numbers and 1/K0 by way of the ramp voltage. A scan maps linearly to a
 * voltage, the polarity factor makes that positive, and a rational model, continued by straight
 * lines outside vmin..vmax, gives 1/K0; the way back undoes these steps in reverse. check()
 * rejects parameters for which the formulas would divide by zero or cross the pole.
 */
#include <tdfsynth/mobility_calibration.hpp>

#include <stdexcept>

namespace tdfsynth {
namespace {

double model(const MobilityCalibration& m, double x) { return 1.0 / (m.c0 + m.c1 / x); }

// The model equals x / (c0 * x + c1), whose derivative is this quotient.
double modelSlope(const MobilityCalibration& m, double x) {
  const double d = m.c0 * x + m.c1;
  return m.c1 / (d * d);
}

// The tangents at vmin and vmax keep value and slope continuous and stay clear of the poles of the
// formula.
double continued(const MobilityCalibration& m, double x) {
  if (x <= m.vmin) {
    return model(m, m.vmin) + modelSlope(m, m.vmin) * (x - m.vmin);
  }
  if (x >= m.vmax) {
    return model(m, m.vmax) + modelSlope(m, m.vmax) * (x - m.vmax);
  }
  return model(m, x);
}

// Finds the branch of continued() that k came from by comparing it with the end values; the
// slope's sign tells which side lies outside.
double inverse(const MobilityCalibration& m, double k) {
  const double gMin = model(m, m.vmin);
  const double sMin = modelSlope(m, m.vmin);
  const double gMax = model(m, m.vmax);
  const double sMax = modelSlope(m, m.vmax);
  if ((sMin >= 0.0 && k <= gMin) || (sMin <= 0.0 && k >= gMin)) {
    return m.vmin + (k - gMin) / sMin;
  }
  if ((sMax >= 0.0 && k >= gMax) || (sMax <= 0.0 && k <= gMax)) {
    return m.vmax + (k - gMax) / sMax;
  }
  return m.c1 / (1.0 / k - m.c0);
}

}  // namespace

// m is -ncycles, so a ramp from 200 to 50 over 500 cycles gives -0.3 per scan.
double MobilityCalibration::slope() const {
  const double m = static_cast<double>(ndelay - (ndelay + ncycles));
  return (vstart - vend) / m;
}

// Chosen so that the line passes through vstart at scan ndelay and vend at ndelay + ncycles.
double MobilityCalibration::intercept() const {
  const double m = static_cast<double>(ndelay - (ndelay + ncycles));
  return (vend * ndelay - vstart * static_cast<double>(ndelay + ncycles)) / m;
}

double MobilityCalibration::polarityFactor() const { return vstart < 0.0 ? -1.0 : 1.0; }

double MobilityCalibration::voltage(double scan) const { return slope() * (scan - transit) + intercept(); }

double MobilityCalibration::scanToOneOverK0(double scan) const {
  return continued(*this, polarityFactor() * voltage(scan));
}

double MobilityCalibration::oneOverK0ToScan(double oneOverK0) const {
  const double v = polarityFactor() * inverse(*this, oneOverK0);
  return (v - intercept()) / slope() + transit;
}

// Dividing both coefficients multiplies the model by 1 + eta: 0.01 raises 1/K0 by 1 percent at a
// given voltage.
MobilityCalibration MobilityCalibration::scaled(double eta) const {
  MobilityCalibration result = *this;
  result.c0 = c0 / (1.0 + eta);
  result.c1 = c1 / (1.0 + eta);
  return result;
}

void MobilityCalibration::check() const {
  if (vstart == vend || ncycles <= 0 || ndelay < 0 || vstart * vend <= 0.0) {
    throw std::invalid_argument("mobility ramp: invalid voltages or scan counts");
  }
  if (vstart > 0.0 ? vend > vstart : vstart > vend) {
    throw std::invalid_argument("mobility ramp: the ramp must run toward zero voltage");
  }
  // The negated comparisons reject NaN as well.
  if (!(c1 > 0.0) || !(vmin > 0.0) || !(vmax > vmin)) {
    throw std::invalid_argument("mobility coefficients: c1, vmin, vmax must be positive and vmin < vmax");
  }
  // With a negative c0 the denominator c0 * x + c1 reaches zero at -c1 / c0: for -0.5 and 100 that
  // is 200, so vmax must stay below it.
  if (c0 < 0.0 && vmax >= -c1 / c0) {
    throw std::invalid_argument("mobility coefficients: vmax beyond the pole");
  }
}

}  // namespace tdfsynth
