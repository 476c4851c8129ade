/*
 * Creates TOF2 constants in two forms: plain records as shared objects, and temperature
 * compensated records as unique objects that the caller owns. The overloads differ in how much the
 * caller supplies, and the values go on to the matching constructor in the same order. Anything
 * left out is settled by the concrete class.
 */
#include <calibration-core/factories/tof2_constants_factory.hpp>

#include "constants/tof2/calibration_constants_functional_tof2.hpp"
#include "constants/tof2/calibration_constants_functional_tof2_temperature_compensation.hpp"

#include <boost/make_shared.hpp>

namespace qarn::calibration {

using Constants::CalibrationConstantsFunctionalTOF2;
using Constants::CalibrationConstantsFunctionalTOF2TemperatureCompensation;
using TemperatureCompensationUPtr = std::unique_ptr<ICalibrationConstantsFunctionalTemperatureCompensation>;
using CompensationMode = ICalibrationConstantsFunctionalTemperatureCompensation::ENUM_TEMPERATURE_COMPENSATION_MODE;

ICalibrationConstantsFunctionalTOF2Ptr createCalibrationConstantsFunctionalTOF2() {
  return boost::make_shared<CalibrationConstantsFunctionalTOF2>();
}

ICalibrationConstantsFunctionalTOF2Ptr createCalibrationConstantsFunctionalTOF2(double c0, double c1, double c2, double c3,
                                                                                double dm) {
  return boost::make_shared<CalibrationConstantsFunctionalTOF2>(c0, c1, c2, c3, dm);
}

ICalibrationConstantsFunctionalTOF2Ptr createCalibrationConstantsFunctionalTOF2(double c0, double c1, double c2, double c3,
                                                                                double dm, int calibMode) {
  return boost::make_shared<CalibrationConstantsFunctionalTOF2>(c0, c1, c2, c3, dm, calibMode);
}

// The unique pointer lets the caller keep sole ownership or move the record into a shared pointer
// where one is needed.
TemperatureCompensationUPtr createCalibrationConstantsFunctionalTOF2TemperatureCompensation() {
  return std::make_unique<CalibrationConstantsFunctionalTOF2TemperatureCompensation>();
}

TemperatureCompensationUPtr createCalibrationConstantsFunctionalTOF2TemperatureCompensation(std::vector<double> const& temperatures) {
  return std::make_unique<CalibrationConstantsFunctionalTOF2TemperatureCompensation>(temperatures);
}

TemperatureCompensationUPtr createCalibrationConstantsFunctionalTOF2TemperatureCompensation(
    double c0, double c1, double c2, double c3, double dm, std::vector<double> const& temperatures) {
  return std::make_unique<CalibrationConstantsFunctionalTOF2TemperatureCompensation>(c0, c1, c2, c3, dm, temperatures);
}

// The mode comes in as the interface's enum, so a plain int does not compile here, unlike in the
// TOF1 factory. It is cast to int just before the constructor call, so the enum's numeric values
// matter to the concrete class.
TemperatureCompensationUPtr createCalibrationConstantsFunctionalTOF2TemperatureCompensation(
    double c0, double c1, double c2, double c3, double dm, std::vector<double> const& temperatures, CompensationMode mode) {
  return std::make_unique<CalibrationConstantsFunctionalTOF2TemperatureCompensation>(c0, c1, c2, c3, dm, temperatures,
                                                                                     static_cast<int>(mode));
}

// The correction factors stand between the temperatures and the mode. Both lists are vectors of
// double, so swapping them would compile without a warning.
TemperatureCompensationUPtr createCalibrationConstantsFunctionalTOF2TemperatureCompensation(
    double c0, double c1, double c2, double c3, double dm, std::vector<double> const& temperatures,
    std::vector<double> const& correctionFactors, CompensationMode mode) {
  return std::make_unique<CalibrationConstantsFunctionalTOF2TemperatureCompensation>(c0, c1, c2, c3, dm, temperatures,
                                                                                     correctionFactors, static_cast<int>(mode));
}

// Builds a new TOF2 record from another record that is known only by its interface; the result has
// the TOF2 class whatever concrete class other has.
TemperatureCompensationUPtr createCalibrationConstantsFunctionalTOF2TemperatureCompensation(
    ICalibrationConstantsFunctionalTemperatureCompensationPtr const& other) {
  return std::make_unique<CalibrationConstantsFunctionalTOF2TemperatureCompensation>(other);
}

}  // namespace qarn::calibration
