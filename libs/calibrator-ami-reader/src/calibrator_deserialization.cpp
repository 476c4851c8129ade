/*
 * Turns serialized calibrator bytes into calibrator pointers. The binary stream operator and
 * ReadBinaryCalibrator read a byte array and pass it to DecodeBinaryCalibrator, which rethrows any
 * std::exception of the decoder as a CACException naming the record. CreateTransformator uses the
 * same decoder but lets its exceptions through unchanged. The two readers of textual input consume
 * a string and then throw.
 */
#include <calibrator-ami-reader/calibrator_deserialization.hpp>

#include <calibrator-ami-reader/cac_exception.hpp>

#include "record_reading.hpp"

#include <calibration-core/serialization/legacy_blob.hpp>

#include <qarn/binaryio/sequence_io.hpp>
#include <qarn/binaryio/string_io.hpp>
#include <qarn/diag/throw.hpp>

#include <exception>

namespace qarn::io::ami_reader {

namespace {
char const* const unnamedRecord = "binary calibrator form";
}  // namespace

void DecodeBinaryCalibrator(std::vector<unsigned char> const& bytes, ICalibrationTransformatorPtr& calibrator,
                            std::string const& record) {
  try {
    calibrator = calibration::deserializeFromQdxBlob(bytes);
  } catch (std::exception const& e) {
    // A calibrator that cannot be decoded is an error of the record; an earlier calibrator in the
    // pointer must not stand in for it.
    calibrator.reset();
    QARN_THROW(CACException("The binary calibrator of " + record + " cannot be decoded: " + e.what(), "", 0));
  }
}

void ReadBinaryCalibrator(binaryio::IBinaryBase& in, ICalibrationTransformatorPtr& calibrator, std::string const& record) {
  std::vector<unsigned char> bytes;
  in >> bytes;
  // Only decoding is wrapped: if reading the byte array above throws, that exception passes
  // unchanged and the pointer keeps its earlier value.
  DecodeBinaryCalibrator(bytes, calibrator, record);
}

binaryio::IBinaryBase& operator>>(binaryio::IBinaryBase& in, ICalibrationTransformatorPtr& calibrator) {
  ReadBinaryCalibrator(in, calibrator, unnamedRecord);
  return in;
}

// Nothing is consumed here, unlike with a stream: the vector comes back unchanged, so extracting
// from it twice decodes the same blob twice.
std::vector<unsigned char>& operator>>(std::vector<unsigned char>& bytes, ICalibrationTransformatorPtr& calibrator) {
  DecodeBinaryCalibrator(bytes, calibrator, unnamedRecord);
  return bytes;
}

ICalibrationTransformatorPtr CreateTransformator(std::vector<unsigned char> const& bytes) {
  return calibration::deserializeFromQdxBlob(bytes);
}

void ExtractFromStream(binaryio::IBinaryBase& in, ICalibrationTransformatorPtr&) {
  std::string text;
  in >> text;
  records::throwUntestedCodePath();
}

std::istream& operator>>(std::istream& in, ICalibrationTransformatorPtr&) {
  std::string word;
  in >> word;
  records::throwUntestedCodePath();
}

}  // namespace qarn::io::ami_reader
