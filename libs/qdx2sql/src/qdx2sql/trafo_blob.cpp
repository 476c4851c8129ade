/*
 * Hands the blob unchanged to the calibration library's deserialiser and returns the pointer it
 * yields.
 */
#include "qdx2sql/trafo_blob.hpp"

#include <calibration-core/serialization/legacy_blob.hpp>

namespace qarn::io {

qarn::calibration::ICalibrationTransformatorPtr deserializeTrafoBlob(const std::vector<std::uint8_t>& blob) {
  return calibration::deserializeFromQdxBlob(blob);
}

}  // namespace qarn::io
