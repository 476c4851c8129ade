#pragma once

#include <calibration-core/interfaces/constants/functional_halvery.hpp>
#include <calibration-core/interfaces/constants/physical_halvery.hpp>

namespace qarn::calibration {

/// Ion-trap functional constants: c0 0, c1 1, c2 0 and calibration mode -1 unless given.
ICalibrationConstantsFunctionalHalveryPtr createCalibrationConstantsFunctionalHalvery();
ICalibrationConstantsFunctionalHalveryPtr createCalibrationConstantsFunctionalHalvery(double c0, double c1);
ICalibrationConstantsFunctionalHalveryPtr createCalibrationConstantsFunctionalHalvery(double c0, double c1, double c2);
ICalibrationConstantsFunctionalHalveryPtr createCalibrationConstantsFunctionalHalvery(double c0, double c1, double c2, int calibMode);

/// Ion-trap physical constants: begin raw mass 0 and measurements per raw mass 1, or the values
/// given (begin raw mass first). The record also offers ICalibrationConstantsPhysicalLinear.
ICalibrationConstantsPhysicalHalveryPtr createCalibrationConstantsPhysicalHalvery();
ICalibrationConstantsPhysicalHalveryPtr createCalibrationConstantsPhysicalHalvery(double beginRawMass,
                                                                                  double measurementsPerRawMass);

}  // namespace qarn::calibration
