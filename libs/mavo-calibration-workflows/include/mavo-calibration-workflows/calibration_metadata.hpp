#pragma once

#include <mavo-calibration-workflows/lcms_calibration_diagnostics.hpp>

#include <calibration-writer/essential_calibration_information.hpp>
#include <lcms-calibration/calibration_characteristics_enums.hpp>
#include <lcms-calibration/calibration_characteristics_mobility.hpp>

#include <qarn/logging/logger.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// The calibration information that the calibration state writer stores with a new state: what the
// mass and mobility recalibrations found, in the text and list forms of the calibration database.
namespace qarn::mavo_calibration {

/// The values in list order, separated by "," without spaces, each with 10 significant digits in
/// the shorter of fixed and scientific notation ("%.10g"); the empty list gives the empty text.
std::string doubleVectorToString(std::vector<double> const& values);

/// The calibration database's m/z calibration mode of an LC-MS calibration model: 1 linear, 3
/// quadratic, 4 enhanced quadratic, 6 enhanced cubic, 7 any HPC degree, 0 anything else.
std::int32_t convertToIOCalibrationMode(qarn::algorithm::CalibrationCharacteristicsEnums::CalibrationModel::model model);

/// The information of one polarity of a new calibration state: date, user, software and version
/// always; the mass keys when the LC-MS calibration succeeded (a lock-mass correction alone does
/// not count); the mobility keys when mobility characteristics are present and report success
/// (`referenceMobilityList` only when it is not empty). Every other key keeps its placeholder.
/// Logs at DEBUG which part it writes.
qarn::io::calibration::EssentialCalibrationInformation makeCalibrationMetadata(
    LcmsCalibrationDiagnostics const& diagnostics,
    std::optional<qarn::algorithm::CalibrationCharacteristicsMobility> const& mobility,
    std::vector<double> referenceMobilityList, qarn::logging::Logger& logger);

/// "lcms-calibration {RT range = [<first>,<last>] s" with both times as "%f" (the stored
/// description of a calibrant range; it has no closing brace).
std::string describeCalibrantRange(double first, double last);

/// A double as "%f" (six decimals, fixed), whatever the locale.
std::string fixedSixDecimals(double value);

}  // namespace qarn::mavo_calibration
