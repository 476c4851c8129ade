#pragma once

#include <calibration-core/interfaces/constants/functional_temperaturecompensation.hpp>
#include <calibration-core/interfaces/constants/functional_tof2.hpp>

#include <memory>
#include <vector>

namespace qarn::calibration {

/// Second-generation time-of-flight functional constants: c0 0, c1 1e12, c2 0, c3 0, dm 0 and
/// calibration mode -1 unless given. The doubles are always c0, c1, c2, c3, dm.
ICalibrationConstantsFunctionalTOF2Ptr createCalibrationConstantsFunctionalTOF2();
ICalibrationConstantsFunctionalTOF2Ptr createCalibrationConstantsFunctionalTOF2(double c0, double c1, double c2, double c3,
                                                                                double dm);
ICalibrationConstantsFunctionalTOF2Ptr createCalibrationConstantsFunctionalTOF2(double c0, double c1, double c2, double c3,
                                                                                double dm, int calibMode);

/// Temperature-compensated second-generation time-of-flight functional constants (strategy 13);
/// the record also offers ICalibrationConstantsFunctionalTOF2. Without a mode the mode is 2.
std::unique_ptr<ICalibrationConstantsFunctionalTemperatureCompensation>
createCalibrationConstantsFunctionalTOF2TemperatureCompensation();
std::unique_ptr<ICalibrationConstantsFunctionalTemperatureCompensation>
createCalibrationConstantsFunctionalTOF2TemperatureCompensation(std::vector<double> const& temperatures);
std::unique_ptr<ICalibrationConstantsFunctionalTemperatureCompensation>
createCalibrationConstantsFunctionalTOF2TemperatureCompensation(double c0, double c1, double c2, double c3, double dm,
                                                               std::vector<double> const& temperatures);
std::unique_ptr<ICalibrationConstantsFunctionalTemperatureCompensation>
createCalibrationConstantsFunctionalTOF2TemperatureCompensation(
    double c0, double c1, double c2, double c3, double dm, std::vector<double> const& temperatures,
    ICalibrationConstantsFunctionalTemperatureCompensation::ENUM_TEMPERATURE_COMPENSATION_MODE mode);
std::unique_ptr<ICalibrationConstantsFunctionalTemperatureCompensation>
createCalibrationConstantsFunctionalTOF2TemperatureCompensation(
    double c0, double c1, double c2, double c3, double dm, std::vector<double> const& temperatures,
    std::vector<double> const& correctionFactors,
    ICalibrationConstantsFunctionalTemperatureCompensation::ENUM_TEMPERATURE_COMPENSATION_MODE mode);
/// From another temperature-compensated record offering the TOF2 or the TOF1 interface (TOF1 values
/// taken unconverted, c3 and dm 0); any other record (or none) throws std::invalid_argument.
std::unique_ptr<ICalibrationConstantsFunctionalTemperatureCompensation>
createCalibrationConstantsFunctionalTOF2TemperatureCompensation(
    ICalibrationConstantsFunctionalTemperatureCompensationPtr const& other);

}  // namespace qarn::calibration
