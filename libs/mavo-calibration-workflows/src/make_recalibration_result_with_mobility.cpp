/*
 * Builds the CalibrationResult after a recalibration of masses and mobility, using the same mass
 * success test as the variant without mobility.
 */
#include <mavo-calibration-workflows/make_recalibration_result.hpp>
#include <mavo-calibration-workflows/make_recalibration_result_with_mobility.hpp>

namespace qarn::mavo_calibration {

MakeReCalibrationResultWithMobility::MakeReCalibrationResultWithMobility()
    : logger_(qarn::logging::Logger::getLogger("qarn.zvx.MakeReCalibrationResultWithMobility")) {}

void MakeReCalibrationResultWithMobility::process(qarn::io::mavo::MsInputInfo const& input,
                                                  LcmsCalibrationDiagnostics const& diagnostics,
                                                  MobilityCharacteristics const& mobility, CalibrationResult& result) const {
  result.recalibrationRequested = true;
  result.usedExistingCalibrationState = false;
  bool const mobilitySucceeded = mobility && mobility->successfulCalibration;
  // One success is enough to clear the flag: with failed masses and a successful mobility the
  // result is false.
  result.usedInstrumentCalibration = !(massRecalibrationSucceeded(diagnostics) || mobilitySucceeded);
  result.lcmsDiagnostics = diagnostics;
  // A mobility calibration that ran but failed is stored too, so its calibrants can still be
  // reported; only an absent one is left out.
  if (mobility) result.mobilityCharacteristics = *mobility;
  result.calibrationStateSelector = input.calibrationStateSelector;
}

}  // namespace qarn::mavo_calibration
