#pragma once

#include <cstddef>
#include <cstdint>

namespace qarn::io {

/// A spectrum's own stored calibration as a caller's query over Spectra read it with the spectrum,
/// so that the facade need not look it up again: the spectrum's id, the polarity of its
/// acquisition key and its TransformatorId, each with the SQLite type it is stored as
/// (SQLITE_INTEGER, SQLITE_NULL, ...), and the Blob of the Transformators row that TransformatorId
/// names (`blobNull` when there is no such row or its blob is NULL). The bytes belong to the
/// caller's query row and are only read during the request.
struct StoredCalibrationRow {
  std::int64_t spectrumId = 0;
  int polarityType = 0;
  std::int64_t polarity = 0;
  int transformatorIdType = 0;
  std::int64_t transformatorId = 0;
  bool blobNull = true;
  const unsigned char* blob = nullptr;
  std::size_t blobLength = 0;
};

}  // namespace qarn::io
