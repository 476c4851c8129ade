#pragma once

// The terms each time-of-flight calibration mode fits for a given number of calibrants: which of
// the coefficients of t = c0 + c1 x + c2 x^2 + c3 x^3 its fit routine frees, and whether it fits
// the mass shift. The calibrators check with them that the calibrants can determine the fit.

#include "calibration/fit_determinacy.hpp"

#include <calibration-core/calibration/i_calibration_mode.hpp>

#include <cstddef>

namespace qarn::calibration::Calibration::detail {

/// The terms of CalibratorTOF's fit in the mode for n calibrants; none for an unknown mode.
calibration::detail::FittedTerms tof1FittedTerms(ICalibrationMode::ModeId mode, std::size_t n);

/// The terms of CalibratorTOF2's fit in the mode for n calibrants; none for an unknown mode.
calibration::detail::FittedTerms tof2FittedTerms(ICalibrationMode::ModeId mode, std::size_t n);

}  // namespace qarn::calibration::Calibration::detail
