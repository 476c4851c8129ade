#pragma once

#include <lcms-calibration/mass_tolerance_unit.hpp>

namespace qarn::algorithm {

/// A mass tolerance as the user gives it: a unit and a value in that unit's terms. Callers scale
/// `value` directly (a retry with a wider window copies the record and multiplies the value).
template <class T>
struct MassTolerance {
  MassToleranceUnit::Type unit = MassToleranceUnit::Da;
  T value{};
};

/// The absolute m/z tolerance of `tolerance` at `mass`: value * mass * 1e-6 for ppm, the value for
/// Da. Any other unit throws std::runtime_error "absoluteToleranceForMass: tolerance unit doesn't
/// allow transformation to absolute Tolerance. Unit: " followed by the unit's text ("points", or
/// "??" outside the enumeration).
double absoluteToleranceForMass(MassTolerance<double> const& tolerance, double mass);

}  // namespace qarn::algorithm
