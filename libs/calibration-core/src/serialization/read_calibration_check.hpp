#pragma once

// The checks a calibration read from a stored form passes before it is handed out: every constant
// is a finite number, and where the model knows its index range (Fourier-transform axes, index
// bounds) that range maps to finite m/z. A damaged form is refused with its name and the field,
// rather than read as another calibration.

#include <calibration-core/transformation/i_calibration_transformator.hpp>

namespace qarn::calibration::detail {

/// Throws std::runtime_error "<form>: the stored calibration's <field> is not a finite number
/// (<value>)" or "<form>: the stored calibration does not map its index range [a, b] to finite
/// m/z (index <i> gives <m/z>)".
void checkReadCalibration(ICalibrationTransformator const& transformation, char const* form);

}  // namespace qarn::calibration::detail
