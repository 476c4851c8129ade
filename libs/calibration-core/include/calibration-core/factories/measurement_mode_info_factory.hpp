#pragma once

#include <calibration-core/interfaces/i_measurement_mode_info.hpp>

#include <cstdint>

namespace qarn::calibration {

/// A new measurement-mode record with every field 0 (the record's default).
IMeasurementModeInfoPtr createMeasurementModeInfo();
/// A new measurement-mode record holding the four values; the acquisition mode comes first, as in
/// the record's constructor.
IMeasurementModeInfoPtr createMeasurementModeInfo(std::uint8_t acquisitionMode, std::uint8_t polarity, std::uint8_t scanMode,
                                                  std::uint8_t msmsLevel);

}  // namespace qarn::calibration
