#pragma once

#include <calibration-core/interfaces/constants/functional_linear.hpp>
#include <calibration-core/interfaces/constants/physical_linear.hpp>

namespace qarn::calibration {

/// Linear functional constants: c0 0, c1 1 and calibration mode -1 unless given. The record also
/// offers the linear coefficient view (A0 = c0, A1 = c1).
ICalibrationConstantsFunctionalLinearPtr createCalibrationConstantsFunctionalLinear();
ICalibrationConstantsFunctionalLinearPtr createCalibrationConstantsFunctionalLinear(double c0, double c1);
ICalibrationConstantsFunctionalLinearPtr createCalibrationConstantsFunctionalLinear(double c0, double c1, int calibMode);

/// Linear physical constants: a0 0 and a1 1, or the values given.
ICalibrationConstantsPhysicalLinearPtr createCalibrationConstantsPhysicalLinear();
ICalibrationConstantsPhysicalLinearPtr createCalibrationConstantsPhysicalLinear(double a0, double a1);

}  // namespace qarn::calibration
