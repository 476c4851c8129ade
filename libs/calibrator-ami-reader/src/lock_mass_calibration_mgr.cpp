/*
 * Loads the lock-mass calibrators of a data file and hands them out by zero-based spectrum number.
 * The manager reads its head, optional parameters and a counted array of entries, and each entry
 * reads its calibrator in the form its version prescribes. Entries are gathered in a local vector
 * and swapped in once all are read, so a failing entry leaves the earlier calibrators in place,
 * although params_ may already be new by then.
 */
#include <calibrator-ami-reader/lock_mass_calibration_mgr.hpp>

#include <calibrator-ami-reader/calibration_status.hpp>
#include <calibrator-ami-reader/calibrator_deserialization.hpp>

#include "record_reading.hpp"

#include <qarn/binaryio/primitives.hpp>
#include <qarn/binaryio/sequence_io.hpp>
#include <qarn/diag/throw.hpp>
#include <qarn/logging/logger_stream.hpp>

#include <algorithm>
#include <cstdint>
#include <stdexcept>

namespace qarn::io::ami_reader {

namespace {

logging::Logger& managerLogger() {
  static logging::Logger logger = logging::Logger::getLogger("qarn.io.amiReader.lockMassCalibrationMgr");
  return logger;
}

/// The fewest bytes of one entry record: tag, version and the calibrator presence value.
constexpr std::uint64_t minimumEntryBytes = 12;

char const* const entryRecord = "CLockMassCalibrationMgr::CCalibrationData";

}  // namespace

// The version selects the calibrator's form: 1.0 goes to the text reader, which throws; 1.1 is
// decoded by CreateTransformator, whose exceptions arrive unwrapped; 1.2 and 1.3 report decoding
// errors as a CACException naming this record.
void CLockMassCalibrationMgr::CCalibrationData::ExtractFromBlob(binaryio::IBinaryBase& in) {
  auto const version = records::readHead(in, records::lockMassEntryTag(), {{1, 0}, {1, 1}, {1, 2}, {1, 3}});
  std::uint32_t present = 0;
  in >> present;
  if (present != 0) {
    calibrator.reset();
    if (records::is(version, 1, 0)) {
      ExtractFromStream(in, calibrator);
    } else if (records::is(version, 1, 1)) {
      std::vector<unsigned char> bytes;
      in >> bytes;
      calibrator = CreateTransformator(bytes);
    } else {
      ReadBinaryCalibrator(in, calibrator, entryRecord);
    }
    // Tells an entry whose announced calibrator decoded to null from one that announced none.
    presentWithoutCalibrator = !calibrator;
  }
  // Version 1.3 no longer has the status part. In older ones it is parsed only to bring the stream
  // to the next entry.
  if (!records::is(version, 1, 3)) {
    std::uint32_t statusPresent = 0;
    in >> statusPresent;
    if (statusPresent != 0) {
      CCalibrationStatus dropped;
      dropped.ExtractFromBlob(in);
    }
  }
}

void CLockMassCalibrationMgr::ExtractFromBlob(binaryio::IBinaryBase& in) {
  auto const version = records::readHead(in, records::lockMassManagerTag());
  // Logged before the check, so that an unsupported version still appears in the log; this is why
  // the head is read without a list of accepted versions.
  logging::LoggerStream(managerLogger(), logging::Level::DEBUG) << " version = " << version.toString();
  records::checkVersion(version, {{1, 0}, {1, 1}});

  bool paramsPresent = false;
  in >> paramsPresent;
  if (paramsPresent) {
    // Read into a local first, so that a failure leaves params_ as it was. If the record has no
    // parameters, params_ also keeps its earlier value.
    CDAMethodMSLockMassRecalibrationParams read;
    read.ExtractFromBlob(in);
    params_ = boost::shared_ptr<CDAMethodMSLockMassRecalibrationParams>(new CDAMethodMSLockMassRecalibrationParams(read));
  }

  // The count comes from the file: entries are made only for records that can still be there.
  std::vector<CCalibrationData> read;
  std::uint64_t const count = records::readArrayCount(in, minimumEntryBytes, read.max_size(), "Lock-mass calibrator");
  // Limits the allocation made in advance: a count of 5000 reserves 1024 entries, and the vector
  // grows further only as records are really read.
  read.reserve(static_cast<std::size_t>(std::min<std::uint64_t>(count, 1024)));
  for (std::uint64_t i = 0; i < count; ++i) {
    read.emplace_back();
    read.back().ExtractFromBlob(in);
  }
  calibrators_.swap(read);
  logging::LoggerStream(managerLogger(), logging::Level::DEBUG) << " read " << calibrators_.size() << " lock-mass calibrators.";

  // Comes after the swap, so if this read throws, the new calibrators are already in place.
  if (records::is(version, 1, 1)) container_.ExtractFromBlob(in);
}

// The result may be a null pointer, for an entry without calibrator. The reference points into
// calibrators_ and does not survive ClearCalibration or another ExtractFromBlob.
CCalibratorPtr const& CLockMassCalibrationMgr::GetCalibrationPtr(unsigned int spectrum) const {
  if (spectrum >= calibrators_.size()) QARN_THROW(std::out_of_range("Spectrum number out of range."));
  return calibrators_[spectrum].calibrator;
}

CCalibratorPtr& CLockMassCalibrationMgr::GetCalibrationPtr(unsigned int spectrum) {
  if (spectrum >= calibrators_.size()) QARN_THROW(std::out_of_range("Spectrum number out of range."));
  return calibrators_[spectrum].calibrator;
}

void CLockMassCalibrationMgr::ClearCalibration() {
  calibrators_.clear();
  params_.reset();
}

// Keeps the entries and empties only their pointers, so spectrum numbers stay in range and give
// null. After ClearCalibration, by contrast, every number throws.
void CLockMassCalibrationMgr::ResetCalibrators() {
  for (CCalibrationData& entry : calibrators_) entry.calibrator.reset();
}

void CLockMassCalibrationMgr::ResetCalibrators(CDAMethodMSLockMassRecalibrationParams const& params) {
  params_.reset();
  ResetCalibrators();
  params_ = boost::shared_ptr<CDAMethodMSLockMassRecalibrationParams>(new CDAMethodMSLockMassRecalibrationParams(params));
}

}  // namespace qarn::io::ami_reader
