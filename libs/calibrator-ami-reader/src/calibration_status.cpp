/*
 * Reads, clears and queries one calibration status. Reading follows the record strictly in file
 * order, with the version deciding which fields are present, and writes straight into the members,
 * so a failure part-way leaves old and new values mixed. Deviation and coverage are taken from the
 * last calibration data entry.
 */
#include <calibrator-ami-reader/calibration_status.hpp>

#include <calibrator-ami-reader/calibrator_deserialization.hpp>
#include <calibrator-ami-reader/status_helpers.hpp>

#include "date_time_record.hpp"
#include "record_reading.hpp"

#include <qarn/binaryio/primitives.hpp>
#include <qarn/binaryio/sequence_io.hpp>
#include <qarn/binaryio/string_io.hpp>
#include <qarn/logging/logger_stream.hpp>

namespace qarn::io::ami_reader {

using logging::Level;
using logging::LoggerStream;

namespace {

logging::Logger& statusLogger() {
  static logging::Logger logger = logging::Logger::getLogger("qarn.io.amiReader.calibrationStatus");
  return logger;
}

}  // namespace

void CCalibrationStatus::ExtractFromBlob(binaryio::IBinaryBase& in) {
  logging::Logger& log = statusLogger();
  auto const version = records::readHead(in, records::calibrationStatusTag());
  LoggerStream(log, Level::DEBUG) << "version = " << version.toString();
  // Checked after the log line, so a version that is refused still shows up in the debug log.
  records::checkVersion(version, {{0, 1}, {0, 2}, {0, 3}, {1, 0}, {1, 1}, {1, 2}, {1, 3}});

  if (records::atLeast(version, 0, 3)) {
    in >> descriptionId >> description;
    LoggerStream(log, Level::DEBUG) << " description = " << description;
  }
  in >> spectrumDescription >> numberList;
  LoggerStream(log, Level::DEBUG) << " spectrum description = " << spectrumDescription;
  // Versions 0.1 to 1.0 pass the version check but end here, after their leading fields were read
  // and logged. Everything below can count on 1.1 or later.
  if (!records::atLeast(version, 1, 1)) records::throwUntestedCodePath();

  ReadBinaryCalibrator(in, firstCalibrator, "CCalibrationStatus (first calibrator)");
  ReadBinaryCalibrator(in, secondCalibrator, "CCalibrationStatus (second calibrator)");

  std::int32_t mode = 0;
  in >> mode;
  // Cast without a range check: an unknown code is kept as it is, and GetCalibrationModeString()
  // then gives "unknown".
  calibrationMode = static_cast<ECalibrationModes>(mode);
  in >> calibrationText >> calibrationData;

  // The dates are not kept, but the stream has to move past them, one in 1.1 and two from 1.2 on,
  // or the polarity would be read from the wrong place.
  records::skipDateTime(in);
  if (records::atLeast(version, 1, 2)) records::skipDateTime(in);

  std::int32_t polarityCode = 0;
  std::int32_t msmsCode = 0;
  in >> polarityCode >> msmsCode;
  polarity = static_cast<EPolarity>(polarityCode);
  msmsType = static_cast<CMSMSInfo::EMSMSType>(msmsCode);
  LoggerStream(log, Level::DEBUG) << " polarity = " << polarityCode << ", msmstype = " << msmsCode;

  in >> qualityCheck;

  DeserializeReferenceCalibrator(in, firstReferenceCalibrator);
  DeserializeReferenceCalibrator(in, secondReferenceCalibrator);

  // For 1.1 and 1.2 both ids keep what they held before.
  if (records::is(version, 1, 3)) {
    in >> spectrumId >> chromatogramId;
    LoggerStream(log, Level::DEBUG) << " spectrum id = " << spectrumId << ", chromatogram id = " << chromatogramId;
  }
}

// Polarity, MS/MS type and quality check keep their values. The resets drop only this status's
// hold on the calibrators; other holders keep theirs.
void CCalibrationStatus::Clear() {
  descriptionId = 0;
  description.clear();
  spectrumDescription.clear();
  numberList.clear();
  spectrumId.clear();
  chromatogramId.clear();
  calibrationText.clear();
  firstCalibrator.reset();
  secondCalibrator.reset();
  firstReferenceCalibrator.reset();
  secondReferenceCalibrator.reset();
  calibrationMode = CDAMethodMSRecalibrationParams::eCalibrationModeUnknown;
  calibrationData.clear();
}

void CCalibrationStatus::SetDescription(EDescriptionID id, std::string const& text) {
  descriptionId = id;
  description = text;
}

// -1.0 comes back both for a status without data entries and for a last entry without a value, so
// callers can't tell the two apart.
double CCalibrationStatus::GetDeviation() const { return calibrationData.empty() ? -1.0 : calibrationData.back().GetDeviation(); }

double CCalibrationStatus::GetCoverage() const { return calibrationData.empty() ? -1.0 : calibrationData.back().GetCoverage(); }

std::string CCalibrationStatus::GetCalibrationModeString() const { return ExpandCalibrationMode(calibrationMode); }

binaryio::IBinaryBase& operator>>(binaryio::IBinaryBase& in, CCalibrationStatus& status) {
  status.ExtractFromBlob(in);
  return in;
}

}  // namespace qarn::io::ami_reader
