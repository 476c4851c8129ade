/*
 * Creates the FTMS constants records and returns them through their interface pointers, so that
 * callers need not include the concrete classes. There is one physical record and two functional
 * ones, FTMS04 and FTMS1356. Each function makes a new object on every call and forwards its
 * arguments unchanged, so defaults and any checks belong to the constructors.
 */
#include <calibration-core/factories/ftms_constants_factory.hpp>

#include "constants/ftms/calibration_constants_functional_ftms04.hpp"
#include "constants/ftms/calibration_constants_functional_ftms1356.hpp"
#include "constants/ftms/calibration_constants_physical_ftms.hpp"

#include <boost/make_shared.hpp>

namespace qarn::calibration {

using Constants::CalibrationConstantsFunctionalFTMS04;
using Constants::CalibrationConstantsFunctionalFTMS1356;
using Constants::CalibrationConstantsPhysicalFTMS;

ICalibrationConstantsPhysicalFTMSPtr createCalibrationConstantsPhysicalFTMS() {
  return boost::make_shared<CalibrationConstantsPhysicalFTMS>();
}

// The size is an int, so a fractional argument is cut: 1024.7 arrives as 1024.
ICalibrationConstantsPhysicalFTMSPtr createCalibrationConstantsPhysicalFTMS(double frequencyLow, double frequencyWidth, int size) {
  return boost::make_shared<CalibrationConstantsPhysicalFTMS>(frequencyLow, frequencyWidth, size);
}

ICalibrationConstantsFunctionalFTMS04Ptr createCalibrationConstantsFunctionalFTMS04() {
  return boost::make_shared<CalibrationConstantsFunctionalFTMS04>();
}

// Leaves both modes to the constructor; the longer overloads add calibMode first and then rawMode.
ICalibrationConstantsFunctionalFTMS04Ptr createCalibrationConstantsFunctionalFTMS04(double beta, double frequencyHigh) {
  return boost::make_shared<CalibrationConstantsFunctionalFTMS04>(beta, frequencyHigh);
}

ICalibrationConstantsFunctionalFTMS04Ptr createCalibrationConstantsFunctionalFTMS04(double beta, double frequencyHigh, int calibMode) {
  return boost::make_shared<CalibrationConstantsFunctionalFTMS04>(beta, frequencyHigh, calibMode);
}

// Both modes are plain ints, so a call with 3, 1 instead of 1, 3 compiles and exchanges them.
ICalibrationConstantsFunctionalFTMS04Ptr createCalibrationConstantsFunctionalFTMS04(double beta, double frequencyHigh, int calibMode,
                                                                                    int rawMode) {
  return boost::make_shared<CalibrationConstantsFunctionalFTMS04>(beta, frequencyHigh, calibMode, rawMode);
}

ICalibrationConstantsFunctionalFTMS1356Ptr createCalibrationConstantsFunctionalFTMS1356() {
  return boost::make_shared<CalibrationConstantsFunctionalFTMS1356>();
}

// Begins with alpha, where the FTMS04 functions begin with beta. Both models have a four-argument
// form, and numbers convert implicitly, so calling the wrong one can compile: the third value
// would be a frequency here but a calibration mode there.
ICalibrationConstantsFunctionalFTMS1356Ptr createCalibrationConstantsFunctionalFTMS1356(double alpha, double beta,
                                                                                        double frequencyHigh, int calibMode) {
  return boost::make_shared<CalibrationConstantsFunctionalFTMS1356>(alpha, beta, frequencyHigh, calibMode);
}

// The one FTMS1356 form that takes rawMode.
ICalibrationConstantsFunctionalFTMS1356Ptr createCalibrationConstantsFunctionalFTMS1356(double alpha, double beta,
                                                                                        double frequencyHigh, int calibMode,
                                                                                        int rawMode) {
  return boost::make_shared<CalibrationConstantsFunctionalFTMS1356>(alpha, beta, frequencyHigh, calibMode, rawMode);
}

}  // namespace qarn::calibration
