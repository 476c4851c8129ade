#include <calibration-core/interfaces/constants/functional_temperaturecompensation.hpp>

#include <qarn/diag/throw.hpp>

#include <stdexcept>
#include <string>

namespace qarn::calibration {

ICalibrationConstantsFunctionalTemperatureCompensation::ENUM_TEMPERATURE_COMPENSATION_MODE
ICalibrationConstantsFunctionalTemperatureCompensation::compensationModeFromInt(int mode) {
  if (mode < TEMPERATURE_COMPENSATION_STORED_UNCOMPENSATED || mode > TEMPERATURE_COMPENSATION_SEVERAL_TEMPERATURES) {
    QARN_THROW(std::runtime_error(
        "ICalibrationConstantsFunctionalTemperatureCompensation::compensationModeFromInt: No such compensation mode: " +
        std::to_string(mode)));
  }
  return static_cast<ENUM_TEMPERATURE_COMPENSATION_MODE>(mode);
}

}  // namespace qarn::calibration
