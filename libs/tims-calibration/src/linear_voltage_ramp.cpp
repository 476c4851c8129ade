/*
 * Validates a voltage ramp and turns its two end points into a line, voltage = intercept + slope *
 * scan number, which conversions in both directions then use. The sign of the voltages sets the
 * polarity, and the magnitude must fall along the ramp in both modes.
 */
#include <tims-calibration/linear_voltage_ramp.hpp>

#include <qarn/diag/throw.hpp>

#include <sstream>
#include <stdexcept>

namespace qarn::calibration::tims {

LinearVoltageRamp::LinearVoltageRamp(int ndelay, int ncycles, double vstart, double vend)
    : ndelay_(ndelay), ncycles_(ncycles), vstart_(vstart), vend_(vend) {
  if (vstart == vend) QARN_THROW(std::invalid_argument("Vend must be != Vstart."));
  if (ncycles <= 0) QARN_THROW(std::invalid_argument("ncycles must be > 0."));
  if (ndelay < 0) QARN_THROW(std::invalid_argument("ndelay must be >= 0."));
  if (vstart > 0 && vend > vstart) QARN_THROW(std::invalid_argument("Ramp in positive mode must be decreasing."));
  if (vstart <= 0 && vstart > vend) QARN_THROW(std::invalid_argument("Ramp in negative mode must be increasing."));
  // Catches what the direction checks let through, such as 240 to -40, or a ramp that starts or
  // ends at 0.
  if (vstart * vend <= 0) QARN_THROW(std::invalid_argument("Voltage ramp has zero crossing (not allowed)."));
  // The end scan number is formed in 64 bits: ndelay + ncycles may exceed the int32 range.
  double const end = static_cast<double>(std::int64_t{ndelay} + ncycles);
  double const m = ndelay - end;
  // With ndelay 0, ncycles 100 and 240 to 40 V, m is -100, the slope (240 - 40) / -100 = -2 and
  // the intercept (0 - 24000) / -100 = 240.
  slope_ = (vstart - vend) / m;
  intercept_ = (vend * ndelay - vstart * end) / m;
}

std::string toString(LinearVoltageRamp const& ramp) {
  std::ostringstream s;
  s << "[ LinearVoltageRamp: ndelay = " << ramp.ndelay() << ", ncycles = " << ramp.ncycles()
    << ", voltage = " << ramp.vstart() << " ... " << ramp.vend() << " (pol=" << (ramp.isNegativeMode() ? "-" : "+")
    << ") ]";
  return s.str();
}

LinearVoltageRamp makeDummyLinearVoltageRampForPolarity(bool negative) {
  return negative ? LinearVoltageRamp(0, 100, -240.0, -40.0) : LinearVoltageRamp(0, 100, 240.0, 40.0);
}

}  // namespace qarn::calibration::tims
