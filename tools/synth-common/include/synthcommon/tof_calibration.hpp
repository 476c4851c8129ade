#pragma once

#include <string>
#include <utility>
#include <vector>

namespace synthcommon {

/// The five values C0 ... C4 of an m/z calibration row of model type 1: flight time
/// t = c0 + sqrt(1e12 / c1) * x + c2 * x^2 + c3 * x^3 with x = sqrt(m/z + dm)
/// (a signed square root below -dm). With c3 = dm = 0 it is the first-generation model
/// t = c0 + sqrt(1e12 * m / c1) + c2 * m.
struct TofCoefficients {
  double c0 = 0.0;
  double c1 = 1.0e12;
  double c2 = 0.0;
  double c3 = 0.0;
  double dm = 0.0;

  bool secondGeneration() const { return c3 != 0.0 || dm != 0.0; }
};

/// A time-of-flight m/z calibration as the frame store keeps it: coefficients, the digitizer's
/// time base and delay (raw = index * timebase + delay), and temperature compensation with two
/// reference temperatures and their correction factors (ppm per degree).
struct TofCalibration {
  TofCoefficients coefficients;
  double timebase = 0.1;
  double delay = 0.0;
  double referenceT1 = 25.0;
  double referenceT2 = 30.0;
  double dC1 = 0.0;
  double dC2 = 0.0;

  /// The compensation factor G = 1 + ((T1ref - T1) * dC1 + (T2ref - T2) * dC2) / 1e6 of a frame.
  double temperatureFactor(double t1, double t2) const;
  /// The coefficients compensated with factor G: the flight-time terms divided by G
  /// (c1 * G, c2 / G, c3 / G), c0 and dm unchanged.
  TofCoefficients compensated(double g) const;
  /// The calibration that reads every m/z (1 + epsilon) times the m/z of this one at the same
  /// flight time: c1 (1 + e), c2 / (1 + e), c3 / (1 + e)^1.5, dm (1 + e).
  TofCalibration scaled(double epsilon) const;

  /// Flight time of an m/z under compensation factor g.
  double massToRaw(double mz, double g) const;
  /// Fractional digitizer index (raw - delay) / timebase of an m/z under compensation factor g.
  double massToIndex(double mz, double g) const;
  /// m/z at a fractional index under compensation factor g (the exact inverse, by bisection and
  /// Newton steps; the generator's own, independent of any reader).
  double indexToMass(double index, double g) const;

  static double massToRaw(const TofCoefficients& k, double mz);
  static double rawToMass(const TofCoefficients& k, double raw);
};

/// Appends the truth's Info rows of a calibration, keyed "<prefix>.<name>" and written with
/// numberText: c0, c1, c2, then c3 and dm with `secondGenerationTerms`, then timebase, delay, t1,
/// t2, dc1, dc2 (the reference temperatures and their correction factors).
void appendTofCalibrationInfo(std::vector<std::pair<std::string, std::string>>& info, const std::string& prefix,
                              const TofCalibration& c, bool secondGenerationTerms);

}  // namespace synthcommon
