/*
 * Converts between m/z, raw flight time and index. Time is a cubic polynomial in the signed square
 * root of m/z plus dm; the inverse is solved by Newton iteration, and index and time are linked by
 * timebase and delay. Temperature enters as a factor g that compensated applies to the
 * coefficients before either direction, so both directions need the same g.
 */
#include <synthcommon/tof_calibration.hpp>

#include <synthcommon/number_text.hpp>

#include <cmath>

namespace synthcommon {
namespace {

// Keeping the sign makes the mapping defined and increasing for negative input as well.
double signedSqrt(double v) { return v < 0.0 ? -std::sqrt(-v) : std::sqrt(v); }

double flightTime(const TofCoefficients& k, double x) {
  const double b = signedSqrt(1.0e12 / k.c1);
  return ((k.c3 * x + k.c2) * x + b) * x + k.c0;
}

// Derivative of flightTime with respect to x; the two must change together or rawToMass converges
// badly.
double flightTimeSlope(const TofCoefficients& k, double x) {
  const double b = signedSqrt(1.0e12 / k.c1);
  return (3.0 * k.c3 * x + 2.0 * k.c2) * x + b;
}

}  // namespace

double TofCalibration::temperatureFactor(double t1, double t2) const {
  // The factor is 1 at the reference temperatures. With dC1 = 10 and t1 one below its reference it
  // is 1.00001.
  return 1.0 + ((referenceT1 - t1) * dC1 + (referenceT2 - t2) * dC2) / 1.0e6;
}

TofCoefficients TofCalibration::compensated(double g) const {
  TofCoefficients k = coefficients;
  k.c1 = coefficients.c1 * g;
  k.c2 = coefficients.c2 / g;
  k.c3 = coefficients.c3 / g;
  return k;
}

// Multiplies the mass belonging to a given flight time by f. As x grows by sqrt(f), the powers of
// f in the coefficients cancel term by term, leaving the time unchanged: epsilon 5e-6 moves 1000
// to 1000.005.
TofCalibration TofCalibration::scaled(double epsilon) const {
  TofCalibration result = *this;
  const double f = 1.0 + epsilon;
  result.coefficients.c1 = coefficients.c1 * f;
  result.coefficients.c2 = coefficients.c2 / f;
  result.coefficients.c3 = coefficients.c3 / std::pow(f, 1.5);
  result.coefficients.dm = coefficients.dm * f;
  return result;
}

double TofCalibration::massToRaw(const TofCoefficients& k, double mz) {
  return flightTime(k, signedSqrt(mz + k.dm));
}

double TofCalibration::rawToMass(const TofCoefficients& k, double raw) {
  // The flight time grows with x = sqrt(m + dm) on the range the generator uses; start from the
  // linear estimate, then bracket and refine.
  const double b = signedSqrt(1.0e12 / k.c1);
  double x = (raw - k.c0) / b;
  for (int i = 0; i < 50; ++i) {
    const double slope = flightTimeSlope(k, x);
    // Stops on a flat, falling or NaN slope, where a Newton step would be useless; the current x
    // is then used.
    if (!(slope > 0.0)) {
      break;
    }
    const double step = (flightTime(k, x) - raw) / slope;
    x -= step;
    // The tolerance is relative for large x and absolute below 1; the loop bound ends the search
    // if rounding keeps steps above it.
    if (std::abs(step) <= 1e-15 * std::max(1.0, std::abs(x))) {
      break;
    }
  }
  // Undoes signedSqrt, including its sign, before dm is taken off.
  const double v = x < 0.0 ? -(x * x) : x * x;
  return v - k.dm;
}

double TofCalibration::massToRaw(double mz, double g) const { return massToRaw(compensated(g), mz); }

double TofCalibration::massToIndex(double mz, double g) const {
  // The index stays fractional; rounding is left to the caller.
  return (massToRaw(mz, g) - delay) / timebase;
}

double TofCalibration::indexToMass(double index, double g) const {
  return rawToMass(compensated(g), index * timebase + delay);
}

// Appends keys such as prefix.c0, with values at full precision. c3 and dm are written only when
// the flag is set, so a reader must cope without them.
void appendTofCalibrationInfo(std::vector<std::pair<std::string, std::string>>& info, const std::string& prefix,
                              const TofCalibration& c, bool secondGenerationTerms) {
  auto add = [&](const char* name, double value) { info.emplace_back(prefix + "." + name, numberText(value)); };
  add("c0", c.coefficients.c0);
  add("c1", c.coefficients.c1);
  add("c2", c.coefficients.c2);
  if (secondGenerationTerms) {
    add("c3", c.coefficients.c3);
    add("dm", c.coefficients.dm);
  }
  add("timebase", c.timebase);
  add("delay", c.delay);
  add("t1", c.referenceT1);
  add("t2", c.referenceT2);
  add("dc1", c.dC1);
  add("dc2", c.dC2);
}

}  // namespace synthcommon
