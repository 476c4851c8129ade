#pragma once

// The model readers of the transformation text form, called by deserializeFromString with the
// stream behind the header and the HPC block.

#include <calibration-core/interfaces/constants/deserialization.hpp>
#include <calibration-core/transformation/i_calibration_transformator.hpp>

#include <sstream>
#include <string>

namespace qarn::calibration::detail {

/// std::runtime_error "qarn::calibration::Transformation::DeserializeFromString: Error in
/// serialization string." (a damaged text: a count, record, field or word that cannot be read).
[[noreturn]] void throwDamagedText();

/// Reads `record` from the front of `text` and returns the rest of the line; an incomplete read
/// throws the damaged-text error.
std::string readRecord(ICloneable& record, std::string text);

/// The time-of-flight readers (strategies 1, 9, 12, 13). The stream continues with the rest of the
/// line behind the constants; the lines after it are gone.
ICalibrationTransformatorPtr DeserializeFromStringTOF(std::istringstream& is, int strategy);
ICalibrationTransformatorPtr DeserializeFromStringHalvery(std::istringstream& is);
ICalibrationTransformatorPtr DeserializeFromStringFTMS(std::istringstream& is);
ICalibrationTransformatorPtr DeserializeFromStringLinear(std::istringstream& is);

/// The fragment-model readers (strategies 6, 7, 10).
ICalibrationTransformatorPtr DeserializeFromStringPSD(std::istringstream& is);
ICalibrationTransformatorPtr DeserializeFromStringZELT(std::istringstream& is);
ICalibrationTransformatorPtr DeserializeFromStringZELT2(std::istringstream& is);

}  // namespace qarn::calibration::detail
