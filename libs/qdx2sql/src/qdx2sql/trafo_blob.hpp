#pragma once

#include <calibration-core/transformation/i_calibration_transformator.hpp>

#include <cstdint>
#include <vector>

namespace qarn::io {

/// The transformator of a legacy calibration blob (an empty pointer when the blob makes none);
/// errors of the calibration deserialiser pass unchanged.
qarn::calibration::ICalibrationTransformatorPtr deserializeTrafoBlob(const std::vector<std::uint8_t>& blob);

}  // namespace qarn::io
