#pragma once

#include <pelorin/calibration_records.hpp>

#include <lcms-calibration/calibration_characteristics_enums.hpp>
#include <lcms-calibration/calibration_characteristics_lcms.hpp>
#include <lcms-calibration/calibration_characteristics_mobility.hpp>
#include <lcms-calibration/lock_mass_diagnostics.hpp>
#include <mavo-calibration-workflows/calibration_result.hpp>

#include <string>
#include <vector>

// The conversion of a calibration result into the result service's calibration record. Stateless;
// each record converter logs under "qarn.io.result-adapter-type-mapping." and its own name.
namespace qarn::io {

/// The record of a calibration result: the three flags, the key of the requested calibration
/// state (empty without selector or key), the m/z statistics (left out when the only event of a
/// failed m/z calibration is "NoReferenceMZLists"), the lock-mass traces, the mobility statistics,
/// and whether the m/z, lock-mass or mobility recalibration succeeded.
qarn::pelorin::processing::medivar::common::calibration::CalibrationResult convertCalibrationResultToAdapterType(
    qarn::mavo_calibration::CalibrationResult const& result);

/// The statistics of an m/z recalibration. Successful: deviations, calibrant RT range, best
/// reference list (absent for -1), model name, the deviation of the calibration function per mass
/// and one record per found calibrant, with a WARN and the shorter length where lists disagree.
/// Failed: the event names concatenated, NaN deviations, nothing else.
///
/// A calibrant's `averagedMass` is its averaged measured m/z, the same value as `oldMass`; the
/// standard deviation of that average is not part of the record.
qarn::pelorin::processing::medivar::common::calibration::LcMsCalibrationStatisticsInfo convertLcmsCalibrationResultToAdapterType(
    qarn::algorithm::CalibrationCharacteristicsLCMS const& characteristics);

/// The statistics of a mobility recalibration. Successful: deviation, calibrant RT range, best
/// reference list 0, model "linear" and one record per found calibrant with its reference ion.
/// Failed: the event names concatenated, NaN deviation, nothing else.
qarn::pelorin::processing::medivar::common::calibration::MobilityCalibrationStatisticsInfo
convertMobilityCalibrationResultToAdapterType(qarn::algorithm::CalibrationCharacteristicsMobility const& characteristics);

/// One record per lock-mass trace: coverage in percent, lock m/z, and per spectrum its retention
/// time and the found m/z minus the lock m/z (NaN where not found).
std::vector<qarn::pelorin::processing::medivar::common::calibration::LockMassCalibrationInfo>
convertLockmassCalibrationResultToAdapterType(qarn::algorithm::LockMassDiagnostics const& diagnostics);

/// The result service's name of a calibration model: camel case for models 0 to 4 ("linear",
/// "quadraticMinimalPeaks", ...), "enhanced quadratic", "enhanced cubic" and "hpc6" to "hpc10" for
/// 5 to 11, the empty text for any other value.
std::wstring convertCalibrationModel(qarn::algorithm::CalibrationCharacteristicsEnums::CalibrationModel::model model);

}  // namespace qarn::io
