#pragma once

// Calibrators inside the calibrator file's records, in their wrappings: the binary calibrator form
// (a "CArray" of bytes holding a legacy calibration blob), the text form (refused), and the
// versioned reference-transformation record ("ReferenceCalibrator") that holds either.

#include <calibration-core/transformation/i_calibration_transformator.hpp>

#include <qarn/binaryio/ibinary_base.hpp>

#include <istream>
#include <string>
#include <vector>

namespace qarn::io::ami_reader {

using calibration::ICalibrationTransformator;
using calibration::ICalibrationTransformatorPtr;

/// Reads one binary calibrator form of the record `record` (its name goes into the error): the
/// byte array (its read failures propagate), then its decoding; the pointer becomes the decoded
/// calibrator, empty for a blob the decoder gives no transformation for. Bytes the decoder refuses
/// empty the pointer and throw CACException "The binary calibrator of <record> cannot be decoded:
/// <decoder's text>" (no calibrator read earlier is kept).
void ReadBinaryCalibrator(binaryio::IBinaryBase& in, ICalibrationTransformatorPtr& calibrator, std::string const& record);

/// Decodes bytes already in memory as ReadBinaryCalibrator does.
void DecodeBinaryCalibrator(std::vector<unsigned char> const& bytes, ICalibrationTransformatorPtr& calibrator,
                            std::string const& record);

/// ReadBinaryCalibrator of a form whose record is not known here ("binary calibrator form").
binaryio::IBinaryBase& operator>>(binaryio::IBinaryBase& in, ICalibrationTransformatorPtr& calibrator);

/// DecodeBinaryCalibrator of the bytes ("binary calibrator form"); returns the bytes.
std::vector<unsigned char>& operator>>(std::vector<unsigned char>& bytes, ICalibrationTransformatorPtr& calibrator);

/// The legacy blob decoder on the bytes; its failures propagate.
ICalibrationTransformatorPtr CreateTransformator(std::vector<unsigned char> const& bytes);

/// Reads the text calibrator form (one string), then throws std::runtime_error "Untested code path.".
void ExtractFromStream(binaryio::IBinaryBase& in, ICalibrationTransformatorPtr& calibrator);

/// Reads one whitespace-delimited word, then throws std::runtime_error "Untested code path.".
std::istream& operator>>(std::istream& in, ICalibrationTransformatorPtr& calibrator);

/// Reads one reference-transformation record; true when the pointer holds a calibrator at the
/// end. Version 1.0: the binary form; 0.2: the text form, decoded by the text reader (a runtime
/// error there, or in reading the text, is logged at DEBUG and leaves the pointer empty); 0.1 and
/// 0.0: the pointer is emptied (0.1 logs the DEBUG message too); between 0.2 and 1.0: std::runtime_error
/// "Shouldn't happen."; above 1.0: false at once, the pointer untouched and the rest of the record
/// left in the stream.
bool DeserializeReferenceCalibrator(binaryio::IBinaryBase& in, ICalibrationTransformatorPtr& calibrator);

/// Replaces the calibrator (which must not be empty; an empty one throws std::invalid_argument) by
/// one with the reference's coefficients and the calibrator's own physical constants. For a
/// temperature-compensated time-of-flight reference (strategy 9 or 13) the reference's constants
/// are compensated to the calibrator's temperatures; any failure there throws CACException "The
/// analysis contains invalid internal data. ... (Hint: '<text>')". Otherwise the model follows the
/// reference's functional constants (createTransformator; its failures propagate).
void AdaptCalibratorToReference(ICalibrationTransformatorPtr& calibrator, ICalibrationTransformator const& reference);

/// Converts a temperature-compensated second-generation time-of-flight calibrator into the
/// first-generation one in place; the pointer changes only when the result is true.
bool ConvertTOF2Calibrator2TOF1Calibrator(ICalibrationTransformatorPtr& calibrator);

/// The conversion of `source` into `converted` (see qarn::calibration::TOF2ToTOF1TempCompTransformator).
bool ConvertTOF2Calibrator2TOF1Calibrator(ICalibrationTransformatorPtr source, ICalibrationTransformatorPtr& converted);

}  // namespace qarn::io::ami_reader
