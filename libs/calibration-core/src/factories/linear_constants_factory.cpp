/*
 * Creates the functional and physical constants of the linear model as shared objects behind their
 * interfaces. Arguments go straight to the concrete constructors, with no check of their values
 * here. createTransformator can later join one record of each kind into a model.
 */
#include <calibration-core/factories/linear_constants_factory.hpp>

#include "constants/linear/calibration_constants_functional_linear.hpp"
#include "constants/linear/calibration_constants_physical_linear.hpp"

#include <boost/make_shared.hpp>

namespace qarn::calibration {

using Constants::CalibrationConstantsFunctionalLinear;
using Constants::CalibrationConstantsPhysicalLinear;

ICalibrationConstantsFunctionalLinearPtr createCalibrationConstantsFunctionalLinear() {
  return boost::make_shared<CalibrationConstantsFunctionalLinear>();
}

ICalibrationConstantsFunctionalLinearPtr createCalibrationConstantsFunctionalLinear(double c0, double c1) {
  return boost::make_shared<CalibrationConstantsFunctionalLinear>(c0, c1);
}

// The third argument is the mode, not a c2 as in the Halvery factory: (1.0, 2.0, 3) gives
// calibMode 3.
ICalibrationConstantsFunctionalLinearPtr createCalibrationConstantsFunctionalLinear(double c0, double c1, int calibMode) {
  return boost::make_shared<CalibrationConstantsFunctionalLinear>(c0, c1, calibMode);
}

ICalibrationConstantsPhysicalLinearPtr createCalibrationConstantsPhysicalLinear() {
  return boost::make_shared<CalibrationConstantsPhysicalLinear>();
}

ICalibrationConstantsPhysicalLinearPtr createCalibrationConstantsPhysicalLinear(double a0, double a1) {
  return boost::make_shared<CalibrationConstantsPhysicalLinear>(a0, a1);
}

}  // namespace qarn::calibration
