#pragma once

namespace qarn::calibration {

/// The time-of-flight coefficient conversion x -> 1e12 / x, its own inverse: c1 of a TOF record to
/// its A1 and back. A plain division without checks: 0 gives an infinity.
inline double tofReciprocal(double x) { return 1e12 / x; }

}  // namespace qarn::calibration
