#pragma once

#include <lcms-calibration/calibration_characteristics_lcms.hpp>
#include <lcms-calibration/lock_mass_diagnostics.hpp>

#include <optional>

namespace qarn::mavo_calibration {

/// The outcome of one m/z recalibration of an LC-MS run: the recalibration's characteristics
/// (always present) and, when the run went through the lock-mass correction, that step's
/// diagnostics (present even when the correction was not applied; its own flag tells). A plain
/// value: made once per run by copying, never changed afterwards.
struct LcmsCalibrationDiagnostics {
  qarn::algorithm::CalibrationCharacteristicsLCMS calibrationCharacteristics;
  std::optional<qarn::algorithm::LockMassDiagnostics> lockMassDiagnostics;
};

}  // namespace qarn::mavo_calibration
