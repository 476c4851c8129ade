#pragma once

#include <calibration-core/transformation/decorators/i_calibration_transformator_hpc.hpp>
#include <calibration-core/transformation/i_calibration_transformator.hpp>

#include <optional>
#include <vector>

// Small private forms of two calibration utilities that the record makers need.
namespace qarn::io::calibration::detail {

/// The high-precision-correction decorator of a transformation: the transformation itself when it
/// is one, else the first one met while stepping from decorator to decoratee; null when the chain
/// ends without one.
/// Replace with the calibration-core utility (GetHPCCorrectionDecorator) when available.
qarn::calibration::ICalibrationTransformatorHPC const* findHpcDecorator(
    qarn::calibration::ICalibrationTransformator const& transformator);

/// The temperature-compensation lists of a transformation's functional constants.
struct TemperatureCompensationLists {
  std::vector<double> temperatures;
  std::vector<double> correctionFactors;
};

/// The lists when the functional constants are of the temperature-compensated kind, nothing for
/// any other; a stored compensation mode outside 0 to 3 throws std::runtime_error
/// "ICalibrationConstantsFunctionalTemperatureCompensation::compensationModeFromInt: No such
/// compensation mode: <mode>".
/// Replace with the calibration-core utility (getTemperatureCompensationInfo) when available.
std::optional<TemperatureCompensationLists> temperatureCompensationOf(
    qarn::calibration::ICalibrationTransformator const& transformator);

}  // namespace qarn::io::calibration::detail
