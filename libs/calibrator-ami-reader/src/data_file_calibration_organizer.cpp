/*
 * Reads the calibration record of a data file and works out which calibrator applies to a
 * spectrum. ExtractFromBlob fills the optional reference set, the lock-mass manager and the
 * lock-mass flag; GetCalibrator and RetrieveReferenceCalibrator throw unless open_ is set.
 * GetCalibrator prefers a lock-mass calibrator and otherwise adapts the caller's own calibrator to
 * a stored reference, converting its strategy first where the two differ. MergeCalibrators does
 * the same convert-and-adapt step with a reference given by the caller.
 */
#include <calibrator-ami-reader/data_file_calibration_organizer.hpp>

#include <calibrator-ami-reader/calibrator_deserialization.hpp>
#include <calibrator-ami-reader/multi_calibrator_manager.hpp>
#include <calibrator-ami-reader/single_calibrator_manager.hpp>

#include "record_reading.hpp"

#include <calibration-core/factories/transformator_factories.hpp>
#include <calibration-core/interfaces/constants/functional_temperaturecompensation.hpp>
#include <calibration-core/interfaces/constants/functional_tof1.hpp>
#include <calibration-core/interfaces/constants/physical_tof.hpp>

#include <qarn/binaryio/primitives.hpp>
#include <qarn/diag/throw.hpp>
#include <qarn/logging/logger_stream.hpp>

#include <boost/pointer_cast.hpp>

#include <cstdint>
#include <stdexcept>

namespace qarn::io::ami_reader {

namespace cal = calibration;

namespace {

logging::Logger& organizerLogger() {
  static logging::Logger logger = logging::Logger::getLogger("qarn.io.amiReader.dataFileCalibrationOrganizer");
  return logger;
}

[[noreturn]] void throwNotOpen() { QARN_THROW(std::runtime_error("No Calibrator.ami opened.")); }

/// A new transformation from the calibrator's own constants, the functional ones viewed as
/// `Functional` and the physical ones as time-of-flight constants (a view that does not fit gives
/// an empty record, which the factory refuses).
template <class Functional>
cal::ICalibrationTransformatorPtr rebuiltAs(cal::ICalibrationTransformator const& calibrator) {
  auto const functional = boost::dynamic_pointer_cast<Functional>(calibrator.GetFunctionalConstants());
  auto const physical = boost::dynamic_pointer_cast<cal::ICalibrationConstantsPhysicalTOF>(calibrator.GetPhysicalConstants());
  // The factory's result gives up ownership through release(), so the new shared pointer becomes
  // the owner.
  return cal::ICalibrationTransformatorPtr(cal::createTransformator(functional, physical).release());
}

}  // namespace

void CDataFileCalibrationOrganizer::ExtractFromBlob(binaryio::IBinaryBase& in) {
  clear();
  auto const version = records::readHead(in, records::organizerTag(), {{1, 0}, {1, 1}, {1, 2}});
  bool referencesPresent = false;
  in >> referencesPresent;
  logging::LoggerStream(organizerLogger(), logging::Level::DEBUG)
      << "version = " << version.toString() << ", flag = " << (referencesPresent ? 1 : 0);
  if (referencesPresent) {
    // An existing set is reused, as its ExtractFromBlob swaps in a new list of entries rather than
    // appending to the old one.
    if (!referenceCalibrators_) referenceCalibrators_.reset(new CReferenceCalibrators());
    static_cast<IReferenceCalibrators&>(*referenceCalibrators_).ExtractFromBlob(in);
  }
  lockMassManager_.ExtractFromBlob(in);
  // Versions 1.0 and 1.1 carry a manager record here. Its contents are dropped, but it must be
  // read, because in 1.1 the lock-mass flag follows it.
  if (!records::atLeast(version, 1, 2)) {
    bool managerPresent = false;
    in >> managerPresent;
    if (managerPresent) {
      std::int32_t type = 0;
      in >> type;
      if (type == 0) {
        CSingleCalibratorManager().ExtractFromBlobClean(in);
      } else if (type == 1) {
        CMultiCalibratorManager().ExtractFromBlobClean(in);
      }
    }
  }
  // A 1.0 record ends without this flag, and useLockMass_ then stays as clear() left it.
  if (records::atLeast(version, 1, 1)) in >> useLockMass_;
  // Set last, so that an exception in one of the reads above never gets as far as marking the
  // organizer open.
  open_ = true;
}

// `calibrator` is both input and output: a lock-mass calibrator replaces it, otherwise it must
// already hold the spectrum's own calibrator, which is adapted. False means that nothing applies:
// a null input, strategy 5, no reference set or no matching entry. True does not prove an
// adaptation, as it is also returned when the matching reference is null or the conversion is
// refused.
bool CDataFileCalibrationOrganizer::GetCalibrator(int index, EPolarity polarity, CMSMSInfo::EMSMSType msmsType,
                                                  cal::ICalibrationTransformatorPtr& calibrator) const {
  if (!open_) throwNotOpen();
  // A negative index fails as well: -1 becomes 4294967295 as an unsigned int, which
  // GetCalibrationPtr rejects with std::out_of_range.
  if (lockMassManager_.HasLockMassCalibrators()) {
    // Fetched whatever the flag says, so that a position beyond the list is an error either way.
    cal::ICalibrationTransformatorPtr const& lockMass = lockMassManager_.GetCalibrationPtr(static_cast<unsigned int>(index));
    // A null entry or a cleared flag falls through to the reference calibrators below.
    if (useLockMass_ && lockMass) {
      calibrator = lockMass;
      return true;
    }
  }
  if (!calibrator) return false;
  if (calibrator->GetStrategyID() == 5) return false;
  if (!referenceCalibrators_) return false;
  cal::ICalibrationTransformatorPtr* found = nullptr;
  if (!referenceCalibrators_->RetrieveCalibrator(polarity, msmsType, &found) || found == nullptr) return false;
  // `found` points into the set's entry; copying the shared pointer keeps the reference alive
  // independently of that entry.
  cal::ICalibrationTransformatorPtr const reference = *found;
  if (!reference) return true;
  // With equal strategies the conversion is skipped. A calibrator of strategy 1 against a
  // reference of strategy 13 is first rebuilt from its own constants, and the rebuilt one is then
  // adapted.
  if (calibrator->GetStrategyID() != reference->GetStrategyID() &&
      !ConvertCalibrationStrategy(reference->GetStrategyID(), calibrator)) {
    return true;
  }
  AdaptCalibratorToReference(calibrator, *reference);
  return true;
}

// On success `*found` is the address of the pointer stored in the set, so assigning through it
// changes the set itself.
bool CDataFileCalibrationOrganizer::RetrieveReferenceCalibrator(EPolarity polarity, CMSMSInfo::EMSMSType msmsType,
                                                                cal::ICalibrationTransformatorPtr** found) const {
  if (!open_) throwNotOpen();
  *found = nullptr;
  if (!referenceCalibrators_) return false;
  return referenceCalibrators_->RetrieveCalibrator(polarity, msmsType, found);
}

// Handles strategy 1 or 9 towards target 12 or 13, and 13 towards 9; other pairs return false and
// leave the pointer alone. The target only decides whether to convert: 12 and 13 lead to the same
// rebuild, and the factory sees just the constants. `calibrator` must not be null, since it is
// dereferenced at once.
bool CDataFileCalibrationOrganizer::ConvertCalibrationStrategy(int target, cal::ICalibrationTransformatorPtr& calibrator) const {
  int const strategy = calibrator->GetStrategyID();
  if (target == 12 || target == 13) {
    if (strategy == 1) {
      calibrator = rebuiltAs<cal::ICalibrationConstantsFunctionalTOF1>(*calibrator);
      return true;
    }
    if (strategy == 9) {
      calibrator = rebuiltAs<cal::ICalibrationConstantsFunctionalTemperatureCompensation>(*calibrator);
      return true;
    }
    return false;
  }
  if (target == 9 && strategy == 13) return ConvertTOF2Calibrator2TOF1Calibrator(calibrator);
  return false;
}

// Works without an opened record, as it uses neither open_ nor the stored references. Unlike
// GetCalibrator, it reports a null reference or a refused conversion as false.
bool CDataFileCalibrationOrganizer::MergeCalibrators(cal::ICalibrationTransformatorPtr& calibrator,
                                                     cal::ICalibrationTransformatorPtr const& reference) const {
  if (!calibrator || !reference) return false;
  if (calibrator->GetStrategyID() != reference->GetStrategyID() &&
      !ConvertCalibrationStrategy(reference->GetStrategyID(), calibrator)) {
    return false;
  }
  AdaptCalibratorToReference(calibrator, *reference);
  return true;
}

// Installs an empty set instead of a null one. Addresses obtained earlier from
// RetrieveReferenceCalibrator belong to the old set and must not be used afterwards.
void CDataFileCalibrationOrganizer::ClearReferenceCalibrators() { referenceCalibrators_.reset(new CReferenceCalibrators()); }

}  // namespace qarn::io::ami_reader
