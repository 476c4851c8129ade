/*
 * Builds the CalibrationResult after a mass recalibration without mobility, and holds the success
 * test that the variant with mobility shares.
 */
#include <mavo-calibration-workflows/make_recalibration_result.hpp>

#include <qarn/logging/logger_stream.hpp>

namespace qarn::mavo_calibration {

// Either step is enough: a failed calibrant fit with a successful lock mass counts as success.
// Missing lock-mass diagnostics count as no success.
bool massRecalibrationSucceeded(LcmsCalibrationDiagnostics const& diagnostics) {
  return diagnostics.calibrationCharacteristics.successfulCalibration ||
         (diagnostics.lockMassDiagnostics && diagnostics.lockMassDiagnostics->getSuccessfulCalibration());
}

MakeReCalibrationResult::MakeReCalibrationResult()
    : logger_(qarn::logging::Logger::getLogger("qarn.zvx.MakeReCalibrationResult")) {}

void MakeReCalibrationResult::process(qarn::io::mavo::MsInputInfo const& input, LcmsCalibrationDiagnostics const& diagnostics,
                                      CalibrationResult& result) const {
  if (logger_.isEnabled(qarn::logging::Level::DEBUG))
    qarn::logging::LoggerStream(logger_, qarn::logging::Level::DEBUG) << "Preparing CalibrationResult after recalibration";
  result.recalibrationRequested = true;
  result.usedExistingCalibrationState = false;
  // If neither step succeeded, the instrument calibration is what remains in use, although
  // recalibration was requested.
  result.usedInstrumentCalibration = !massRecalibrationSucceeded(diagnostics);
  result.lcmsDiagnostics = diagnostics;
  result.calibrationStateSelector = input.calibrationStateSelector;
}

}  // namespace qarn::mavo_calibration
