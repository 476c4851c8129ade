#pragma once

#include <calibration-core/interfaces/constants/functional_ftms.hpp>
#include <calibration-core/interfaces/constants/physical_ftms.hpp>

namespace qarn::calibration {

/// FTMS physical constants: every field 0, or frequency low, frequency width and size with
/// calibration mode and raw mode 0. The record also offers ICalibrationConstantsPhysicalLinear.
ICalibrationConstantsPhysicalFTMSPtr createCalibrationConstantsPhysicalFTMS();
ICalibrationConstantsPhysicalFTMSPtr createCalibrationConstantsPhysicalFTMS(double frequencyLow, double frequencyWidth, int size);

/// FTMS04 functional constants: beta -0, frequency high 1, calibration mode 0, raw mode 0 unless
/// given. The calibration mode is not checked here.
ICalibrationConstantsFunctionalFTMS04Ptr createCalibrationConstantsFunctionalFTMS04();
ICalibrationConstantsFunctionalFTMS04Ptr createCalibrationConstantsFunctionalFTMS04(double beta, double frequencyHigh);
ICalibrationConstantsFunctionalFTMS04Ptr createCalibrationConstantsFunctionalFTMS04(double beta, double frequencyHigh,
                                                                                    int calibMode);
ICalibrationConstantsFunctionalFTMS04Ptr createCalibrationConstantsFunctionalFTMS04(double beta, double frequencyHigh,
                                                                                    int calibMode, int rawMode);

/// FTMS1356 functional constants: alpha 0, beta 0, frequency high 1, calibration mode 1, raw mode 0,
/// tilt false unless given. A calibration mode other than 1, 3, 5 or 6 throws std::invalid_argument.
ICalibrationConstantsFunctionalFTMS1356Ptr createCalibrationConstantsFunctionalFTMS1356();
ICalibrationConstantsFunctionalFTMS1356Ptr createCalibrationConstantsFunctionalFTMS1356(double alpha, double beta,
                                                                                        double frequencyHigh, int calibMode);
ICalibrationConstantsFunctionalFTMS1356Ptr createCalibrationConstantsFunctionalFTMS1356(double alpha, double beta,
                                                                                        double frequencyHigh, int calibMode,
                                                                                        int rawMode);

}  // namespace qarn::calibration
