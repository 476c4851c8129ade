#pragma once

// What the linear and the ion-trap calibrator share: the count checks of their fits (messages with
// the class prefix) and the refusal of coefficients that make no model.

#include <calibration-core/calibration/i_calibration_mode.hpp>

#include <cstddef>
#include <string>

namespace qarn::calibration::Calibration::detail {

/// Throws std::runtime_error "<prefix>", eleven tabs, two blanks and the count message when the
/// counts differ or fall below the mode's minimal number of points. The prefix ends with a colon.
void checkLinearFitCounts(std::string const& prefix, std::size_t referenceCount, std::size_t rawCount,
                          ICalibrationMode const& mode);

/// Throws std::runtime_error "<prefix> Invalid calibration data: coefficients ill-defined: <why>".
[[noreturn]] void throwIllDefined(std::string const& prefix, std::string const& why);

}  // namespace qarn::calibration::Calibration::detail
