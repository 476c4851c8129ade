#pragma once

#include <calibration-core/interfaces/constants/functional_temperaturecompensation.hpp>
#include <calibration-core/interfaces/constants/functional_tof1.hpp>
#include <calibration-core/interfaces/constants/physical_tof.hpp>

#include <memory>
#include <vector>

namespace qarn::calibration {

/// Time-of-flight physical constants: time delay 0 and time base 1, or the values given (time delay
/// first).
ICalibrationConstantsPhysicalTOFPtr createCalibrationConstantsPhysicalTOF();
ICalibrationConstantsPhysicalTOFPtr createCalibrationConstantsPhysicalTOF(double timeDelay, double timeBase);

/// First-generation time-of-flight functional constants: c0 0, c1 1e12, c2 0, calibration mode -1
/// unless given.
ICalibrationConstantsFunctionalTOF1Ptr createCalibrationConstantsFunctionalTOF1();
ICalibrationConstantsFunctionalTOF1Ptr createCalibrationConstantsFunctionalTOF1(double c0, double c1, double c2);
ICalibrationConstantsFunctionalTOF1Ptr createCalibrationConstantsFunctionalTOF1(double c0, double c1, double c2, int calibMode);

/// Temperature-compensated first-generation time-of-flight functional constants (strategy 9); the
/// record also offers ICalibrationConstantsFunctionalTOF1. Without a mode the mode is 2.
std::unique_ptr<ICalibrationConstantsFunctionalTemperatureCompensation>
createCalibrationConstantsFunctionalTOF1TemperatureCompensation();
std::unique_ptr<ICalibrationConstantsFunctionalTemperatureCompensation>
createCalibrationConstantsFunctionalTOF1TemperatureCompensation(std::vector<double> const& temperatures);
std::unique_ptr<ICalibrationConstantsFunctionalTemperatureCompensation>
createCalibrationConstantsFunctionalTOF1TemperatureCompensation(double c0, double c1, double c2,
                                                               std::vector<double> const& temperatures);
std::unique_ptr<ICalibrationConstantsFunctionalTemperatureCompensation>
createCalibrationConstantsFunctionalTOF1TemperatureCompensation(double c0, double c1, double c2,
                                                               std::vector<double> const& temperatures, int mode);
std::unique_ptr<ICalibrationConstantsFunctionalTemperatureCompensation>
createCalibrationConstantsFunctionalTOF1TemperatureCompensation(double c0, double c1, double c2,
                                                               std::vector<double> const& temperatures,
                                                               std::vector<double> const& correctionFactors, int mode);
/// From another temperature-compensated record that offers the TOF1 interface; any other record
/// (or none) throws std::invalid_argument.
std::unique_ptr<ICalibrationConstantsFunctionalTemperatureCompensation>
createCalibrationConstantsFunctionalTOF1TemperatureCompensation(
    ICalibrationConstantsFunctionalTemperatureCompensationPtr const& other);

}  // namespace qarn::calibration
