/*
 * Reads and writes time delay and time base in the physical constants object, so the record holds
 * no second copy that could drift from it. Each accessor passes its own name to physicalAs, which
 * puts it at the front of the error when the constants are missing or of another kind.
 */
#include "calibration/calibration_data_tof.hpp"

#include <calibration-core/factories/tof_constants_factory.hpp>

namespace qarn::calibration::Calibration {

namespace {
char const* const kTofKind = "time-of-flight constants (ICalibrationConstantsPhysicalTOF)";
}  // namespace

CalibrationDataTOF::CalibrationDataTOF() : CalibrationData({}, {}, createCalibrationConstantsPhysicalTOF()) {}

// Weights and fallback constants are not arguments; they start empty and are given through their
// setters.
CalibrationDataTOF::CalibrationDataTOF(std::vector<double> const& rawValues, std::vector<double> const& referenceMZ,
                                       double timeDelay, double timeBase)
    : CalibrationData(rawValues, referenceMZ, createCalibrationConstantsPhysicalTOF(timeDelay, timeBase)) {}

// The copy has its own lists and weights but shares the physical and fallback constants with this
// record.
std::unique_ptr<ICloneable> CalibrationDataTOF::Clone() const { return std::make_unique<CalibrationDataTOF>(*this); }

double CalibrationDataTOF::GetTimeDelay() const {
  return physicalAs<ICalibrationConstantsPhysicalTOF>("CalibrationDataTOF::GetTimeDelay", kTofKind).GetTimeDelay();
}

// Changes the shared constants, so clones and other holders of that object see the new delay.
void CalibrationDataTOF::SetTimeDelay(double const& timeDelay) {
  physicalAs<ICalibrationConstantsPhysicalTOF>("CalibrationDataTOF::SetTimeDelay", kTofKind).SetTimeDelay(timeDelay);
}

double CalibrationDataTOF::GetTimeBase() const {
  return physicalAs<ICalibrationConstantsPhysicalTOF>("CalibrationDataTOF::GetTimeBase", kTofKind).GetTimeBase();
}

void CalibrationDataTOF::SetTimeBase(double const& timeBase) {
  physicalAs<ICalibrationConstantsPhysicalTOF>("CalibrationDataTOF::SetTimeBase", kTofKind).SetTimeBase(timeBase);
}

}  // namespace qarn::calibration::Calibration
