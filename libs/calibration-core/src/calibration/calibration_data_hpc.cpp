/*
 * Passes the time-of-flight values on to the base record and leaves the polynomial order at 0.
 */
#include "calibration/calibration_data_hpc.hpp"

namespace qarn::calibration::Calibration {

CalibrationDataHPC::CalibrationDataHPC(std::vector<double> const& rawValues, std::vector<double> const& referenceMZ,
                                       double timeDelay, double timeBase)
    : CalibrationDataTOF(rawValues, referenceMZ, timeDelay, timeBase) {}

// Copies the polynomial order too, which the inherited Clone would drop.
std::unique_ptr<ICloneable> CalibrationDataHPC::Clone() const { return std::make_unique<CalibrationDataHPC>(*this); }

}  // namespace qarn::calibration::Calibration
