/*
 * Packs the calibration characteristics into the diagnostics of a map that had no lock-mass step,
 * with the lock-mass part explicitly emptied.
 */
#include <mavo-calibration-workflows/package_calibration_diagnostics.hpp>

namespace qarn::mavo_calibration {

void PackageCalibrationDiagnostics::process(qarn::algorithm::CalibrationCharacteristicsLCMS const& characteristics,
                                            LcmsCalibrationDiagnostics& out) const {
  out.calibrationCharacteristics = characteristics;
  out.lockMassDiagnostics.reset();
}

}  // namespace qarn::mavo_calibration
