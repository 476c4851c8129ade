#pragma once

// The text, blob and description forms shared by the two ion-trap models.

#include <calibration-core/interfaces/constants/functional.hpp>
#include <calibration-core/interfaces/constants/physical.hpp>
#include <calibration-core/interfaces/i_measurement_mode_info.hpp>

#include <string>
#include <vector>

namespace qarn::calibration::Transformation::detail {

/// Appends the constants group twice: the prefix and a blank, the functional text (c0 c1 c2), the
/// physical text (begin raw mass, measurements per raw mass), the calibration mode and a blank;
/// after the second group one more blank. Records without a text form throw std::runtime_error
/// before anything is appended.
void appendHalveryData(std::string& text, std::string const& prefix, ICalibrationConstantsFunctional const& functional,
                       ICalibrationConstantsPhysical const& physical);

/// Appends the 40-byte ion-trap block: c0, c1, c2, begin raw mass and measurements per raw mass as
/// little-endian doubles. Records that are not ion-trap records throw std::invalid_argument.
void appendTrapBlock(std::vector<unsigned char>& blob, ICalibrationConstantsFunctional const& functional,
                     ICalibrationConstantsPhysical const& physical);

/// "<name>[ <prefix>", the texts of the ion-trap records and of the measurement mode (when held),
/// then "\tIndex offset[<offset>] ] ".
std::string halveryDescription(char const* name, std::string const& prefix, ICalibrationConstantsFunctional const& functional,
                               ICalibrationConstantsPhysical const& physical, IMeasurementModeInfo const* info,
                               double indexOffset);

}  // namespace qarn::calibration::Transformation::detail
