#pragma once

namespace tdfsynth {

/// A mobility calibration on a linear voltage ramp as the frame store keeps it (model type 2:
/// ndelay, ncycles, vstart, vend, transit time, degree 1, c0, c1, vmin, vmax). Scan s sits at
/// ramp voltage V(s - transit); with x = |V|, K0 = c0 + c1 / x inside [vmin, vmax] and the
/// tangent lines of 1/K0 at vmin and vmax outside.
struct MobilityCalibration {
  int ndelay = 0;
  int ncycles = 100;
  double vstart = 160.0;
  double vend = 60.0;
  double transit = 0.0;
  double c0 = 0.05;
  double c1 = 92.0;
  double vmin = 50.0;
  double vmax = 170.0;

  double slope() const;
  double intercept() const;
  /// -1 for a negative ramp (vstart below 0), else +1.
  double polarityFactor() const;
  /// Ramp voltage of a (fractional) scan number.
  double voltage(double scan) const;
  double scanToOneOverK0(double scan) const;
  double oneOverK0ToScan(double oneOverK0) const;
  /// The calibration that reads every 1/K0 (1 + eta) times this one's: c0 and c1 divided by (1 + eta).
  MobilityCalibration scaled(double eta) const;
  /// Checks the ramp and coefficient rules; throws std::invalid_argument.
  void check() const;
};

}  // namespace tdfsynth
