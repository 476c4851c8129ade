/*
 * Builds the functional and physical Halvery constants and hands them out through interface
 * pointers, so callers need not know the concrete classes. Each overload passes its arguments on
 * unchanged and in the same order. Where an overload takes fewer arguments, the constructor it
 * calls settles the remaining values.
 */
#include <calibration-core/factories/halvery_constants_factory.hpp>

#include "constants/halvery/calibration_constants_functional_halvery.hpp"
#include "constants/halvery/calibration_constants_physical_halvery.hpp"

#include <boost/make_shared.hpp>

namespace qarn::calibration {

using Constants::CalibrationConstantsFunctionalHalvery;
using Constants::CalibrationConstantsPhysicalHalvery;

ICalibrationConstantsFunctionalHalveryPtr createCalibrationConstantsFunctionalHalvery() {
  return boost::make_shared<CalibrationConstantsFunctionalHalvery>();
}

ICalibrationConstantsFunctionalHalveryPtr createCalibrationConstantsFunctionalHalvery(double c0, double c1) {
  return boost::make_shared<CalibrationConstantsFunctionalHalvery>(c0, c1);
}

ICalibrationConstantsFunctionalHalveryPtr createCalibrationConstantsFunctionalHalvery(double c0, double c1, double c2) {
  return boost::make_shared<CalibrationConstantsFunctionalHalvery>(c0, c1, c2);
}

// The mode is reached only through the fourth place: a call with (1.0, 2.0, 3) picks the
// three-number overload and sets c2 to 3.0.
ICalibrationConstantsFunctionalHalveryPtr createCalibrationConstantsFunctionalHalvery(double c0, double c1, double c2, int calibMode) {
  return boost::make_shared<CalibrationConstantsFunctionalHalvery>(c0, c1, c2, calibMode);
}

ICalibrationConstantsPhysicalHalveryPtr createCalibrationConstantsPhysicalHalvery() {
  return boost::make_shared<CalibrationConstantsPhysicalHalvery>();
}

ICalibrationConstantsPhysicalHalveryPtr createCalibrationConstantsPhysicalHalvery(double beginRawMass, double measurementsPerRawMass) {
  return boost::make_shared<CalibrationConstantsPhysicalHalvery>(beginRawMass, measurementsPerRawMass);
}

}  // namespace qarn::calibration
