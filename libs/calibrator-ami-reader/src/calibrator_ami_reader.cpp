/*
 * Opens a calibrator file and answers queries by spectrum position or by polarity. open() fetches
 * the raw blob from the data file, has the organizer parse it in memory and then logs lock-mass
 * entries that can't be used; the file itself is closed again when open() returns. Both queries
 * are passed to the organizer and throw std::runtime_error while it does not report itself open.
 */
#include <calibrator-ami-reader/calibrator_ami_reader.hpp>

#include <calibrator-ami-reader/calibrator_data_file.hpp>
#include <calibrator-ami-reader/data_file_calibration_organizer.hpp>

#include "record_reading.hpp"

#include <qarn/binaryio/iheap_binary.hpp>
#include <qarn/diag/throw.hpp>

#include <tims-data-reader/file_path_info.hpp>

#include <qarn/logging/logger_stream.hpp>

#include <limits>
#include <stdexcept>
#include <vector>

namespace qarn::io {

using ami_reader::CDataFileCalibrationOrganizer;

CalibratorAmiReader::CalibratorAmiReader() : organizer_(std::make_unique<CDataFileCalibrationOrganizer>()) {}

// Defaulted here, where the organizer's type is complete, as deleting it requires.
CalibratorAmiReader::~CalibratorAmiReader() = default;

bool CalibratorAmiReader::open(std::string const& filePath) {
  // A fresh organizer: a second open must not keep reference calibrators or lock-mass entries of
  // the file read first.
  *organizer_ = CDataFileCalibrationOrganizer();
  ami_reader::CCalibratorDataFile file;
  // The organizer has been replaced by now, so a failed open also drops the calibrators of the
  // file opened before.
  if (!file.Open(filePath)) return false;
  return tims::withFilePath(filePath, [&] {
    switch (file.GetFormatVersion()) {
      case 1:
        // Ends in an exception, so version 1 does not run on into case 2.
        ami_reader::records::throwUntestedCodePath();
      case 2: {
        std::vector<unsigned char> blob;
        // A stored length of 0 leaves `blob` empty, and the organizer is then handed zero bytes.
        file.ReadCalibrators(blob);
        // The whole blob is parsed from memory.
        binaryio::IHeapBinary in(blob.data(), blob.size());
        organizer_->ExtractFromBlob(in);
        warnOfEmptyLockMassEntries(filePath);
        return true;
      }
      default:
        // Files of under four bytes land here too, because their format version stays 0.
        return false;
    }
  });
}

// Only logs; open() still succeeds. Entries not marked present are passed over, since they never
// promised a calibrator.
void CalibratorAmiReader::warnOfEmptyLockMassEntries(std::string const& filePath) const {
  static logging::Logger logger = logging::Logger::getLogger("qarn.io.amiReader.CalibratorAmiReader");
  auto const& entries = organizer_->GetLockMassManager().GetCalibrators();
  for (std::size_t i = 0; i < entries.size(); ++i) {
    if (!entries[i].presentWithoutCalibrator) continue;
    logging::LoggerStream(logger, logging::Level::WARN)
        << filePath << ": lock-mass calibrator entry " << i
        << " is marked present but holds no calibrator that can be read; spectrum position " << i
        << " keeps its calibration without the lock-mass correction";
  }
}

bool CalibratorAmiReader::isOpen() const { return organizer_->isOpen(); }

bool CalibratorAmiReader::getCalibrator(std::size_t spectrum, EPolarity polarity,
                                        calibration::ICalibrationTransformatorPtr& calibrator) const {
  if (!organizer_->isOpen()) QARN_THROW(std::runtime_error("No Calibrator.ami opened."));
  // The organizer takes the position as 32 bits; a larger one must not wrap onto a valid entry.
  // The largest 32-bit value is beyond every entry list (its count is a uint32).
  std::size_t const largest = std::numeric_limits<std::uint32_t>::max();
  // Example: position 4294967296 would wrap to 0 and fetch the first spectrum's calibrator; it is
  // capped at 4294967295 instead.
  auto const index = static_cast<unsigned int>(spectrum > largest ? largest : spectrum);
  // The cast to int keeps the 32 bits, so the capped position travels as -1.
  return organizer_->GetCalibrator(static_cast<int>(index), static_cast<ami_reader::EPolarity>(polarity),
                                   ami_reader::CMSMSInfo::eMSMSTypeDefault, calibrator);
}

calibration::ICalibrationTransformatorPtr CalibratorAmiReader::getReferenceTransformator(EPolarity polarity) const {
  if (!organizer_->isOpen()) QARN_THROW(std::runtime_error("No Calibrator.ami opened."));
  // Codes above 1 are refused before the lookup, whereas getCalibrator() passes its polarity on
  // unchecked.
  if (static_cast<std::int32_t>(polarity) > 1) QARN_THROW(std::runtime_error("Unsupported polarity."));
  calibration::ICalibrationTransformatorPtr* found = nullptr;
  organizer_->RetrieveReferenceCalibrator(static_cast<ami_reader::EPolarity>(polarity), ami_reader::CMSMSInfo::eMSMSTypeDefault,
                                          &found);
  // `found` points at the organizer's own stored pointer. Returning a copy shares the
  // transformation and frees the caller from depending on that storage; no match gives an empty
  // pointer.
  return found != nullptr ? *found : calibration::ICalibrationTransformatorPtr();
}

}  // namespace qarn::io
