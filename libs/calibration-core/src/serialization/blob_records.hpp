#pragma once

// The legacy blob records of the models, filled from a transformation (the writer's side of the
// mapping between transformations and legacy records).

#include <calibration-core/transformation/decorators/i_calibration_transformator_hpc.hpp>
#include <calibration-core/transformation/i_calibration_transformator.hpp>
#include <calibration-core/transformation/i_calibration_transformator_psd.hpp>
#include <calibration-core/transformation/i_calibration_transformator_zelt.hpp>

#include "serialization/blob_fields.hpp"

#include <cstddef>
#include <vector>

namespace qarn::calibration::detail {

/// The 40-byte first-generation time-of-flight record (time delay, time base, c0, c1, c2).
RecordBytes tofRecord(ICalibrationTransformator const& transformation);

/// Refuses `count` elements for a 16-bit count field: more than 65535 throw std::invalid_argument
/// naming `what`.
void checkBlobCount(std::size_t count, char const* what);

/// The ZELT1 block: the 104-byte record and the ZELT coefficients.
RecordBytes zelt1Block(ICalibrationTransformatorZELT const& transformation);
/// The ZELT2 block: the 100-byte record, the global polynomial, the parents, the VC0 coefficients.
RecordBytes zelt2Block(ICalibrationTransformatorZELT const& transformation);
/// The PSD block: the 104-byte record, the SPC and OCP coefficients.
RecordBytes psdBlock(ICalibrationTransformatorPSD const& transformation);
/// The 40-byte HPC block and the coefficients behind it.
RecordBytes hpcBlock(ICalibrationTransformatorHPC const& transformation);

/// Appends a finished block to the blob in one piece (a failure leaves the blob as it was).
void appendBlock(std::vector<unsigned char>& blob, RecordBytes const& block);

}  // namespace qarn::calibration::detail
