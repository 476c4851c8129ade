#pragma once

// Pieces of the text, blob and description forms shared by the linear, ion-trap and FTMS models.

#include <calibration-core/interfaces/i_cloneable.hpp>
#include <calibration-core/interfaces/i_measurement_mode_info.hpp>

#include <string>
#include <vector>

namespace qarn::calibration::Transformation::detail {

/// The record's text form (its SerializeToString). A record without one throws std::runtime_error
/// "<kind> constants not serializable." (kind "Functional" or "Physical").
std::string constantsText(ICloneable const& record, char const* kind);

/// Appends a finished legacy block through a write cursor in one piece, so that a failure leaves
/// the caller's bytes as they were.
void appendLegacyBlock(std::vector<unsigned char>& blob, std::vector<unsigned char> const& block);

/// The description text of the measurement-mode information, or nothing.
std::string measurementModeText(IMeasurementModeInfo const* info);

}  // namespace qarn::calibration::Transformation::detail
