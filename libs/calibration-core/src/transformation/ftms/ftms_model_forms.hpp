#pragma once

// The blob and description forms shared by the two Fourier-transform models.

#include <calibration-core/interfaces/constants/functional.hpp>
#include <calibration-core/interfaces/constants/physical.hpp>
#include <calibration-core/interfaces/i_measurement_mode_info.hpp>

#include <string>
#include <vector>

namespace qarn::calibration::Transformation::detail {

/// The nine values that both models write per constants group of their text and in their legacy
/// block, read from the functional record (modes, coefficients, tilt) and the physical one.
struct FTMSValues {
  int calibMode = 0;
  double alpha = 0.0;
  double beta = 0.0;
  double frequencyHigh = 0.0;
  int tilt = 0;
  int size = 0;
  int rawMode = 0;
  double frequencyLow = 0.0;
  double frequencyWidth = 0.0;
};

/// The values of the legacy block. Calibration modes 0 and 4 take beta and frequency high of FTMS04
/// constants and write alpha and tilt as 0; modes 1, 3, 5 and 6 take all four of FTMS1356 constants
/// (constants of the other kind throw std::invalid_argument rather than write a block that reads
/// back as another calibration). Mode 2 throws std::runtime_error "MapCCO2QDX: CalibMode 2 not
/// implemented"; modes outside 0 to 6 throw std::invalid_argument; physical constants that are not
/// FTMS constants throw std::invalid_argument.
FTMSValues ftmsBlockValues(ICalibrationConstantsFunctional const& functional, ICalibrationConstantsPhysical const& physical);

/// Appends the 56-byte block of the values: calibration mode (int32), alpha, beta, frequency high
/// (doubles), tilt, size, raw mode (int32), frequency low, frequency width (doubles), little-endian,
/// no padding.
void appendFTMSBlock(std::vector<unsigned char>& blob, FTMSValues const& values);

/// "<name>[ <prefix>", the texts of the records (the functional one when `functionalIsOwnKind`, the
/// physical one when it is FTMS) and of the measurement mode, "\tIndex offset[<offset>] " and "] ".
std::string ftmsDescription(char const* name, std::string const& prefix, bool functionalIsOwnKind,
                            ICalibrationConstantsFunctional const& functional, ICalibrationConstantsPhysical const& physical,
                            IMeasurementModeInfo const* info, double indexOffset);

}  // namespace qarn::calibration::Transformation::detail
