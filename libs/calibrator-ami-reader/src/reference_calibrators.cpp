/*
 * Keeps the reference calibrators of a data file and finds one by polarity. ExtractFromBlob reads
 * a counted array of entries, swaps it in and then removes entries that are of no use for the
 * lookup. Changing and merging go through CompareKeys, which always throws, so they return
 * normally only where no two entries have to be compared.
 */
#include <calibrator-ami-reader/reference_calibrators.hpp>

#include "record_reading.hpp"

#include <calibration-core/interfaces/constants/functional_temperaturecompensation.hpp>

#include <qarn/diag/throw.hpp>
#include <qarn/logging/logger_stream.hpp>

#include <boost/pointer_cast.hpp>

#include <algorithm>
#include <stdexcept>
#include <typeinfo>

namespace qarn::io::ami_reader {

namespace {

logging::Logger& setLogger() {
  static logging::Logger logger = logging::Logger::getLogger("qarn.io.amiReader.referenceCalibrators");
  return logger;
}

/// The fewest bytes of one entry record: tag, version, polarity and MS/MS type.
constexpr std::uint64_t minimumEntryBytes = 16;

/// Keys of reference calibrators are not compared: for trap analyses the scan modes would have to
/// take part, and no such comparison is defined.
[[noreturn]] void CompareKeys(CReferenceCalibrator const&, CReferenceCalibrator const&) {
  QARN_THROW(std::runtime_error("for trap analyses scan modi have to be considered."));
}

/// A temperature-compensated second-generation calibrator (strategy 13) whose compensation lists a
/// single temperature: older set versions store such calibrators wrongly.
bool isProblematic(calibration::ICalibrationTransformator const& calibrator) {
  if (calibrator.GetStrategyID() != 13) return false;
  auto const compensated = boost::dynamic_pointer_cast<calibration::ICalibrationConstantsFunctionalTemperatureCompensation>(
      calibrator.GetFunctionalConstants());
  // Constants of another type give a null view and do not count as problematic; neither does a
  // list that is empty or has two or more temperatures.
  return compensated && compensated->GetTemperatures().size() == 1;
}

}  // namespace

// Appends without looking for an entry of the same polarity. RetrieveCalibrator takes the first
// match, so the earlier entry keeps precedence.
void CReferenceCalibrators::AddCalibrator(EPolarity const& polarity, CMSMSInfo::EMSMSType const& msmsType,
                                          calibration::ICalibrationTransformatorPtr const& calibrator) {
  entries_.emplace_back(polarity, msmsType, calibrator);
}

void CReferenceCalibrators::AddCalibrator(CReferenceCalibrator const& calibrator) { entries_.push_back(calibrator); }

// The MS/MS type is unnamed and has no influence on the result. The first match in list order
// wins, and ePolarityEither matches everything, both as an entry's polarity and as the requested
// one. The address handed out points into entries_, so adding entries or reading a new record can
// invalidate it.
bool CReferenceCalibrators::RetrieveCalibrator(EPolarity polarity, CMSMSInfo::EMSMSType,
                                               calibration::ICalibrationTransformatorPtr** found) {
  *found = nullptr;
  for (CReferenceCalibrator& entry : entries_) {
    if (entry.polarity == ePolarityEither || entry.polarity == polarity || polarity == ePolarityEither) {
      *found = &entry.calibrator;
      return true;
    }
  }
  return false;
}

// An empty set gives false, the only normal return; otherwise CompareKeys throws, which is why no
// return statement follows it.
bool CReferenceCalibrators::ChangeCalibrator(CReferenceCalibrator const& calibrator) {
  if (entries_.empty()) return false;
  CompareKeys(entries_.front(), calibrator);
}

bool CReferenceCalibrators::AdaptCalibrator(CReferenceCalibrator const& calibrator) { return ChangeCalibrator(calibrator); }

// Completes only if `other` is empty, or if this set is empty and `other` has a single entry. With
// two entries going into an empty set, the first is appended and the second makes CompareKeys
// throw. An `other` of a different class raises std::bad_cast.
bool CReferenceCalibrators::mergeFrom(IReferenceCalibrators const& other) {
  auto const& source = dynamic_cast<CReferenceCalibrators const&>(other);
  for (CReferenceCalibrator const& entry : source.entries_) {
    if (!entries_.empty()) CompareKeys(entries_.front(), entry);
    entries_.push_back(entry);
  }
  return true;
}

bool CReferenceCalibrators::ChangeCalibrators(IReferenceCalibrators const& other) { return mergeFrom(other); }

bool CReferenceCalibrators::AdaptCalibrators(IReferenceCalibrators const& other) { return mergeFrom(other); }

void CReferenceCalibrators::ExtractFromBlob(binaryio::IBinaryBase& in) {
  auto const version = records::readHead(in, records::referenceCalibratorsTag(), {{0, 1}, {0, 2}, {0, 3}});
  logging::LoggerStream(setLogger(), logging::Level::DEBUG) << "version = " << version.toString();

  std::vector<CReferenceCalibrator> read;
  std::uint64_t const count = records::readArrayCount(in, minimumEntryBytes, read.max_size(), "Reference calibrator");
  // Reserves at most 64 entries in advance, whatever count the file states; a larger set grows
  // while it is read.
  read.reserve(static_cast<std::size_t>(std::min<std::uint64_t>(count, 64)));
  for (std::uint64_t i = 0; i < count; ++i) {
    CReferenceCalibrator entry;
    entry.ExtractFromBlob(in);
    read.push_back(entry);
  }
  // An entry that fails to read throws before this point and leaves the former entries untouched.
  entries_.swap(read);
  logging::LoggerStream(setLogger(), logging::Level::DEBUG) << "read " << entries_.size() << " reference calibrators.";

  bool const olderThan03 = !records::atLeast(version, 0, 3);
  // Runs from the back, so that an erase moves only entries already visited: with three entries, i
  // takes the values 2, 1 and 0. The test comes before the decrement, which lets the unsigned
  // index stop at zero and skips the loop for an empty set.
  for (std::size_t i = entries_.size(); i-- > 0;) {
    CReferenceCalibrator const& entry = entries_[i];
    // The null test has to come first, as the other branch dereferences the calibrator. `entry` is
    // no longer valid after the erase.
    if (entry.polarity == ePolarityEither || !entry.calibrator) {
      entries_.erase(entries_.begin() + static_cast<std::ptrdiff_t>(i));
    } else if (olderThan03 && isProblematic(*entry.calibrator)) {
      QARN_THROW(std::runtime_error("CReferenceCalibrators::ExtractFromBlob: this AMI contains problematic information."));
    }
  }
  logging::LoggerStream(setLogger(), logging::Level::DEBUG)
      << "after cleanup: " << entries_.size() << " reference calibrators.";

  // Version 0.1 ends with the array; 0.2 and 0.3 have this further part, read after the clean-up.
  if (!records::is(version, 0, 1)) container_.ExtractFromBlob(in);
}

}  // namespace qarn::io::ami_reader
