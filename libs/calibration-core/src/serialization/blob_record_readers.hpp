#pragma once

// The records of the legacy calibration blob turned into transformations (the reader's side of the
// mapping between legacy records and transformations).

#include <calibration-core/transformation/i_calibration_transformator.hpp>

#include "serialization/blob_cursor.hpp"

#include <cstdint>

namespace qarn::calibration::detail {

/// Whether the form knows the block type.
bool knownBlockType(std::uint16_t type);

/// Reads the record of a known block type at the cursor (the record start) and its arrays, and
/// builds its transformation; the cursor is left where the last read ended.
ICalibrationTransformatorPtr readBlock(BlobCursor& cursor, std::uint16_t type);

/// Reads an HPC block and its coefficients at the cursor and returns the HPC transformation over
/// `inner`.
ICalibrationTransformatorPtr readHpcBlock(BlobCursor& cursor, ICalibrationTransformatorPtr const& inner);

}  // namespace qarn::calibration::detail
