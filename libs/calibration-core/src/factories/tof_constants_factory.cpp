/*
 * Creates the constants for the TOF models: physical and TOF1 records as shared objects,
 * temperature compensated TOF1 records as unique objects owned by the caller. The functions only
 * forward their arguments, so checks and defaults are left to the constructors.
 * createTransformatorTof uses the plain functions to turn bare numbers into a pair of records.
 */
#include <calibration-core/factories/tof_constants_factory.hpp>

#include "constants/tof/calibration_constants_functional_tof1.hpp"
#include "constants/tof/calibration_constants_functional_tof1_temperature_compensation.hpp"
#include "constants/tof/calibration_constants_physical_tof.hpp"

#include <boost/make_shared.hpp>

namespace qarn::calibration {

using Constants::CalibrationConstantsFunctionalTOF1;
using Constants::CalibrationConstantsFunctionalTOF1TemperatureCompensation;
using Constants::CalibrationConstantsPhysicalTOF;
using TemperatureCompensationUPtr = std::unique_ptr<ICalibrationConstantsFunctionalTemperatureCompensation>;

ICalibrationConstantsPhysicalTOFPtr createCalibrationConstantsPhysicalTOF() {
  return boost::make_shared<CalibrationConstantsPhysicalTOF>();
}

// The delay comes before the time base. Both are doubles, so a swapped call compiles and gives a
// record with the two values exchanged.
ICalibrationConstantsPhysicalTOFPtr createCalibrationConstantsPhysicalTOF(double timeDelay, double timeBase) {
  return boost::make_shared<CalibrationConstantsPhysicalTOF>(timeDelay, timeBase);
}

ICalibrationConstantsFunctionalTOF1Ptr createCalibrationConstantsFunctionalTOF1() {
  return boost::make_shared<CalibrationConstantsFunctionalTOF1>();
}

// The value of c2 later decides the model: createTransformatorTof gives the linear one for c2 = 0
// and the quadratic one otherwise.
ICalibrationConstantsFunctionalTOF1Ptr createCalibrationConstantsFunctionalTOF1(double c0, double c1, double c2) {
  return boost::make_shared<CalibrationConstantsFunctionalTOF1>(c0, c1, c2);
}

// Only a fourth argument reaches the mode; a third one, even an integer, is taken as c2.
ICalibrationConstantsFunctionalTOF1Ptr createCalibrationConstantsFunctionalTOF1(double c0, double c1, double c2, int calibMode) {
  return boost::make_shared<CalibrationConstantsFunctionalTOF1>(c0, c1, c2, calibMode);
}

TemperatureCompensationUPtr createCalibrationConstantsFunctionalTOF1TemperatureCompensation() {
  return std::make_unique<CalibrationConstantsFunctionalTOF1TemperatureCompensation>();
}

// Only the temperatures are given here, so c0, c1 and c2 get whatever this constructor sets.
TemperatureCompensationUPtr createCalibrationConstantsFunctionalTOF1TemperatureCompensation(std::vector<double> const& temperatures) {
  return std::make_unique<CalibrationConstantsFunctionalTOF1TemperatureCompensation>(temperatures);
}

TemperatureCompensationUPtr createCalibrationConstantsFunctionalTOF1TemperatureCompensation(double c0, double c1, double c2,
                                                                                          std::vector<double> const& temperatures) {
  return std::make_unique<CalibrationConstantsFunctionalTOF1TemperatureCompensation>(c0, c1, c2, temperatures);
}

// The mode is a plain int and goes on as it is, so the compiler does not restrict it to the enum
// values as the TOF2 factory does.
TemperatureCompensationUPtr createCalibrationConstantsFunctionalTOF1TemperatureCompensation(double c0, double c1, double c2,
                                                                                          std::vector<double> const& temperatures,
                                                                                          int mode) {
  return std::make_unique<CalibrationConstantsFunctionalTOF1TemperatureCompensation>(c0, c1, c2, temperatures, mode);
}

// Temperatures come first, then correction factors. Their lengths are not compared here.
TemperatureCompensationUPtr createCalibrationConstantsFunctionalTOF1TemperatureCompensation(
    double c0, double c1, double c2, std::vector<double> const& temperatures, std::vector<double> const& correctionFactors,
    int mode) {
  return std::make_unique<CalibrationConstantsFunctionalTOF1TemperatureCompensation>(c0, c1, c2, temperatures,
                                                                                     correctionFactors, mode);
}

// Takes any record with the temperature compensation interface and returns a separate object of
// the TOF1 class, owned by the caller.
TemperatureCompensationUPtr createCalibrationConstantsFunctionalTOF1TemperatureCompensation(
    ICalibrationConstantsFunctionalTemperatureCompensationPtr const& other) {
  return std::make_unique<CalibrationConstantsFunctionalTOF1TemperatureCompensation>(other);
}

}  // namespace qarn::calibration
