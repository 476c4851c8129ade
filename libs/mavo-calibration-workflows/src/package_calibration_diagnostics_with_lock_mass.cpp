/*
 * Packs calibration characteristics and lock-mass diagnostics together; filling the optional is
 * what later marks the lock-mass step as done, whether or not it succeeded.
 */
#include <mavo-calibration-workflows/package_calibration_diagnostics_with_lock_mass.hpp>

namespace qarn::mavo_calibration {

void PackageCalibrationDiagnosticsWithLockMass::process(qarn::algorithm::CalibrationCharacteristicsLCMS const& characteristics,
                                                        qarn::algorithm::LockMassDiagnostics const& lockMass,
                                                        LcmsCalibrationDiagnostics& out) const {
  out.calibrationCharacteristics = characteristics;
  out.lockMassDiagnostics = lockMass;
}

}  // namespace qarn::mavo_calibration
