#pragma once

#include <cstdint>
#include <string>

namespace qarn::calibration::tims {

/// The voltage of one ramp of the mobility cell, one step per scan: `vstart` at scan number
/// `ndelay`, `vend` at scan number `ndelay + ncycles`, linear in between and beyond.
///
/// Invariants, checked by the constructor: vstart != vend, ncycles >= 1, ndelay >= 0, the ramp
/// does not cross zero, a positive ramp (vstart > 0) decreases and a negative one increases.
class LinearVoltageRamp {
public:
  /// Throws std::invalid_argument for a ramp that breaks an invariant.
  LinearVoltageRamp(int ndelay, int ncycles, double vstart, double vend);

  int ndelay() const { return ndelay_; }
  int ncycles() const { return ncycles_; }
  double vstart() const { return vstart_; }
  double vend() const { return vend_; }
  /// Voltage change per scan.
  double slope() const { return slope_; }
  /// Voltage at scan number 0.
  double intercept() const { return intercept_; }

  bool isNegativeMode() const { return vstart_ < 0; }

  /// The ramp voltage at scan number s, also outside the ramp.
  double scanNumToVoltageNonClipped(double s) const { return s * slope_ + intercept_; }
  /// The scan number at which the ramp reaches voltage v, also outside the ramp.
  double voltageToScanNumNonClipped(double v) const { return (v - intercept_) / slope_; }

  /// Equal when ndelay, ncycles, vstart and vend are equal (doubles compared exactly).
  friend bool operator==(LinearVoltageRamp const& a, LinearVoltageRamp const& b) {
    return a.ndelay_ == b.ndelay_ && a.ncycles_ == b.ncycles_ && a.vstart_ == b.vstart_ && a.vend_ == b.vend_;
  }
  friend bool operator!=(LinearVoltageRamp const& a, LinearVoltageRamp const& b) { return !(a == b); }

private:
  std::int32_t ndelay_;
  std::int32_t ncycles_;
  double vstart_;
  double vend_;
  double slope_;
  double intercept_;
};

/// "[ LinearVoltageRamp: ndelay = 0, ncycles = 100, voltage = 240 ... 40 (pol=+) ]".
std::string toString(LinearVoltageRamp const& ramp);

/// The ramp assumed when an acquisition gives none: 100 scans from -240 V to -40 V (negative)
/// or from 240 V to 40 V (positive), starting at scan 0.
LinearVoltageRamp makeDummyLinearVoltageRampForPolarity(bool negative);

}  // namespace qarn::calibration::tims
