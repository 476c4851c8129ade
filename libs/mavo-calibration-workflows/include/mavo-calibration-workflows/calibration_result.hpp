#pragma once

#include <mavo-calibration-workflows/lcms_calibration_diagnostics.hpp>

#include <calibration-reader/calibration_state_selector.hpp>
#include <lcms-calibration/calibration_characteristics_mobility.hpp>

#include <optional>
#include <string>

namespace qarn::mavo_calibration {

/// What a calibration handling sub-workflow reports for one acquisition: whether the data keeps
/// the instrument calibration, whether recalibration was requested, whether an existing
/// calibration state applies (and which), and the diagnostics of the mass, lock-mass and
/// mobility recalibration. A plain value, copied member-wise.
struct CalibrationResult {
  bool usedInstrumentCalibration = true;
  bool recalibrationRequested = false;
  bool usedExistingCalibrationState = false;
  /// The calibration state that applies to the data after the sub-workflow.
  std::optional<qarn::io::calibration::CalibrationStateSelector> calibrationStateSelector;
  std::optional<LcmsCalibrationDiagnostics> lcmsDiagnostics;
  std::optional<qarn::algorithm::CalibrationCharacteristicsMobility> mobilityCharacteristics;

  /// The multi-line text form for the logs: a first line with the three flags and the key of
  /// the selected state (empty without one), then the mass part (LC-MS report and lock-mass
  /// line) and the mobility part.
  std::string toString() const;
};

}  // namespace qarn::mavo_calibration
