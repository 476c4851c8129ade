#pragma once

// Small helpers of the calibration statuses: key comparisons, calibration-mode names and the
// right-aligned format of their reports.

#include <calibrator-ami-reader/ami_types.hpp>

#include <cstdint>
#include <string>

namespace qarn::io::ami_reader {

/// True when `b` is "either", both are equal, or `a` is "either".
bool ComparePolarity(EPolarity a, EPolarity b);

/// Description categories: 6 against 6, anything else against anything but 6.
bool CompareDescriptionID(std::int32_t a, std::int32_t b);

/// The name of a recalibration calibration mode (0 and 11 "Linear" ... 100 "Lock Mass"); any
/// other code "unknown".
std::string ExpandCalibrationMode(CDAMethodMSRecalibrationParams::ECalibrationModes mode);

/// The name of a calibrator's calibration mode code (0 and 4 "Linear", 1 "Quadratic", 2 "HPC
/// Calibration", 5 "Single Point", 25 "SCC Calibration"); any other code "unknown".
std::string ExpandCalibrationMode(unsigned int mode);

/// `text` right-aligned for a column of `width`: a text longer than the width, or as long and not
/// starting with '-', unchanged; otherwise 2 x (width - length) blanks (twice the difference), one
/// more blank when the text starts with '-', then the text.
std::string SpecialRightAlignedFormat(std::string const& text, int width);

}  // namespace qarn::io::ami_reader
