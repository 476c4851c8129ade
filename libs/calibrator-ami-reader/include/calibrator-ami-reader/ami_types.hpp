#pragma once

// The small keyed types of the calibrator file's records. Each enumeration has a fixed 32-bit
// underlying type, so every value read from a file is a valid value of its type.

#include <cstdint>

namespace qarn::io::ami_reader {

/// Polarity key of reference calibrators and calibration statuses.
enum EPolarity : std::int32_t {
  ePolarityUnset = -1,
  ePolarityPositive = 0,
  ePolarityNegative = 1,
  ePolarityEither = 2  ///< matches both polarities in lookups
};

/// MS/MS information of a calibration key.
struct CMSMSInfo {
  /// MS/MS type key: stored, read and logged; no lookup compares it.
  enum EMSMSType : std::int32_t { eMSMSTypeDefault = 0 };
};

/// The recalibration settings' calibration-mode codes.
struct CDAMethodMSRecalibrationParams {
  /// Calibration-mode code; ExpandCalibrationMode names it.
  enum ECalibrationModes : std::int32_t { eCalibrationModeLockMass = 100, eCalibrationModeUnknown = 65535 };
};

}  // namespace qarn::io::ami_reader
