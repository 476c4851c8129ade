#pragma once

#include <calibration-core/transformation/i_calibration_transformator.hpp>
#include <tims-calibration/i_transformator.hpp>

#include <cstdint>
#include <map>
#include <memory>

namespace qarn::io::mavo {

// Calibration metadata of one frame (or spectrum): where it was delivered, which frame it is, when
// it was acquired and the transformators that turn its TOF indices into m/z and its scan numbers
// into 1/K0. Copies share the transformators.
struct ScanMetaData {
  std::uint64_t readIndex = 0;  // 0-based position among the frames its reader delivered
  std::uint64_t scanId = 0;     // the frame's id in the acquisition
  float rt = 0.0F;              // retention time in seconds
  qarn::calibration::ICalibrationTransformatorPtr mzTrafo;            // may be empty
  std::shared_ptr<qarn::calibration::tims::ITransformator> mobTrafo;  // may be empty
};

// Per-frame transformators keyed by frame id; every entry's key equals its record's scanId.
// An empty list means no recalibration data exist and the acquisition's own calibration is used.
using CalibrationMetaDataList = std::map<std::uint64_t, ScanMetaData>;

}  // namespace qarn::io::mavo
