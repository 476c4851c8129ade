/*
 * Reads one entry of the reference set: polarity, MS/MS type and calibrator. Only version 0.3 goes
 * on to DeserializeReferenceCalibrator, which expects a second head of its own; 0.1 and 0.2 pass
 * the version check but end in an exception once their payload has been read.
 */
#include <calibrator-ami-reader/reference_calibrator.hpp>

#include <calibrator-ami-reader/calibrator_deserialization.hpp>

#include "record_reading.hpp"

#include <qarn/binaryio/primitives.hpp>
#include <qarn/binaryio/sequence_io.hpp>
#include <qarn/binaryio/string_io.hpp>
#include <qarn/logging/logger_stream.hpp>

#include <cstdint>
#include <string>
#include <vector>

namespace qarn::io::ami_reader {

namespace {

logging::Logger& entryLogger() {
  static logging::Logger logger = logging::Logger::getLogger("qarn.io.amiReader.referenceCalibrator");
  return logger;
}

}  // namespace

CReferenceCalibrator::CReferenceCalibrator(EPolarity const& polarity_, CMSMSInfo::EMSMSType const& msmsType_,
                                           calibration::ICalibrationTransformatorPtr const& calibrator_)
    : polarity(polarity_), msmsType(msmsType_), calibrator(calibrator_) {}

void CReferenceCalibrator::ExtractFromBlob(binaryio::IBinaryBase& in) {
  auto const version = records::readHead(in, records::referenceCalibratorTag());
  // The version is logged before it is checked, so a rejected one can still be found in the log.
  logging::LoggerStream(entryLogger(), logging::Level::DEBUG) << "version = " << version.toString();
  records::checkVersion(version, {{0, 1}, {0, 2}, {0, 3}});
  // Read as 32-bit integers and cast afterwards, so the layout in the file does not depend on the
  // underlying types of the enums.
  std::int32_t polarityValue = 0;
  std::int32_t typeValue = 0;
  in >> polarityValue >> typeValue;
  polarity = static_cast<EPolarity>(polarityValue);
  msmsType = static_cast<CMSMSInfo::EMSMSType>(typeValue);
  logging::LoggerStream(entryLogger(), logging::Level::DEBUG)
      << " polarity = " << polarityValue << ", msmstype = " << typeValue;
  if (records::is(version, 0, 1)) {
    std::string text;
    in >> text;
    records::throwUntestedCodePath();
  }
  if (records::is(version, 0, 2)) {
    std::vector<unsigned char> bytes;
    in >> bytes;
    records::throwUntestedCodePath();
  }
  // The result is not looked at: an entry without calibrator is removed by the set's clean-up.
  (void)DeserializeReferenceCalibrator(in, calibrator);
}

}  // namespace qarn::io::ami_reader
