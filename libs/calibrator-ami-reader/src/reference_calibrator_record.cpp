/*
 * Reads the versioned record that holds a reference calibrator and reports whether one came out of
 * it. Version 1.0 holds a binary form whose decoding errors reach the caller; 0.2 holds text, and
 * a std::runtime_error from it is logged and turned into a null pointer and false.
 */
#include <calibrator-ami-reader/calibrator_deserialization.hpp>

#include "record_reading.hpp"

#include <calibration-core/serialization/transformation_text.hpp>

#include <qarn/binaryio/string_io.hpp>
#include <qarn/diag/throw.hpp>
#include <qarn/logging/logger_stream.hpp>

#include <stdexcept>

namespace qarn::io::ami_reader {

using logging::Level;
using logging::LoggerStream;

namespace {

logging::Logger& referenceLogger() {
  static logging::Logger logger = logging::Logger::getLogger("qarn.io.amiReader.deserializeReferenceCalibrator");
  return logger;
}

}  // namespace

bool DeserializeReferenceCalibrator(binaryio::IBinaryBase& in, ICalibrationTransformatorPtr& calibrator) {
  using records::VersionNumber;
  VersionNumber const version = records::readHead(in, records::referenceCalibratorTag());
  LoggerStream(referenceLogger(), Level::DEBUG) << "version = " << version.toString();

  VersionNumber const v10(1, 0);
  VersionNumber const v02(0, 2);
  // For a newer version only the head has been consumed, and `calibrator` keeps its earlier value.
  if (v10 < version) return false;
  if (version == v10) {
    ReadBinaryCalibrator(in, calibrator, "ReferenceCalibrator");
    return static_cast<bool>(calibrator);
  }
  // Reached by versions between 0.2 and 1.0, such as 0.3. It stands outside the try block, so the
  // exception goes to the caller.
  if (v02 < version) QARN_THROW(std::runtime_error("Shouldn't happen."));

  // Cleared up front, so that a version matching neither branch, such as 0.0, also gives null and
  // false.
  calibrator.reset();
  try {
    if (records::is(version, 0, 1)) {
      // Caught by the handler below, so version 0.1 ends in false and not in an exception.
      records::throwUntestedCodePath();
    } else if (version == v02) {
      std::string text;
      in >> text;
      LoggerStream(referenceLogger(), Level::TRACE) << "trying to deserialize: " << text;
      calibrator = calibration::deserializeFromString(text);
    }
  } catch (std::runtime_error const& e) {
    calibrator.reset();
    LoggerStream(referenceLogger(), Level::DEBUG)
        << "Failed to deserialize reference transformator." << " calibration-core exception: " << e.what()
        << " - assuming this is because we were trying to deserialize an undefined (5) transformator which is not needed "
           "anyway.";
  }
  return static_cast<bool>(calibrator);
}

}  // namespace qarn::io::ami_reader
