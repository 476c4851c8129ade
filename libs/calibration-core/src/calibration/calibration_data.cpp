/*
 * Builds the base record and reports unusable physical constants for it and the records derived
 * from it. The public constructors delegate to the protected one, through which a derived record
 * supplies constants of its own kind.
 */
#include "calibration/calibration_data.hpp"

#include <calibration-core/factories/linear_constants_factory.hpp>

#include <qarn/diag/throw.hpp>

#include <stdexcept>
#include <string>

namespace qarn::calibration::Calibration {

CalibrationData::CalibrationData() : CalibrationData({}, {}, createCalibrationConstantsPhysicalLinear()) {}

CalibrationData::CalibrationData(std::vector<double> const& rawValues, std::vector<double> const& referenceMZ)
    : CalibrationData(rawValues, referenceMZ, createCalibrationConstantsPhysicalLinear()) {}

// A null pointer is accepted here and shows up only when physicalAs is called.
CalibrationData::CalibrationData(std::vector<double> const& rawValues, std::vector<double> const& referenceMZ,
                                 ICalibrationConstantsPhysicalPtr physical)
    : rawValues_(rawValues), referenceMZ_(referenceMZ), physical_(std::move(physical)) {}

std::unique_ptr<ICloneable> CalibrationData::Clone() const { return std::make_unique<CalibrationData>(*this); }

namespace detail {

// The kind enters the text only when constants exist but have another type; with none, the message
// ends in "hold no physical constants".
void throwUnusablePhysicalConstants(char const* operation, char const* kind, bool missing) {
  std::string message = std::string(operation) + ": ";
  message += missing ? "the calibration data hold no physical constants" : "the physical constants are not " + std::string(kind);
  QARN_THROW(std::runtime_error(message));
}

}  // namespace detail

}  // namespace qarn::calibration::Calibration
