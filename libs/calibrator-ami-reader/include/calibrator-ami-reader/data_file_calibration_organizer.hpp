#pragma once

#include <calibrator-ami-reader/ami_types.hpp>
#include <calibrator-ami-reader/lock_mass_calibration_mgr.hpp>
#include <calibrator-ami-reader/reference_calibrators.hpp>

#include <calibration-core/transformation/i_calibration_transformator.hpp>

#include <qarn/binaryio/ibinary_base.hpp>

namespace qarn::io::ami_reader {

/// What a calibrator file's blob holds (the "CDataFileCalibrationOrganizer" record, 1.0 to 1.2):
/// the reference calibrators, the lock-mass manager and the use-lock-mass flag. It decides which
/// calibrator a spectrum gets and which reference calibrator belongs to a polarity.
class CDataFileCalibrationOrganizer {
public:
  CDataFileCalibrationOrganizer() = default;

  /// Clears the open flag only; what was read stays.
  void clear() { open_ = false; }
  bool isOpen() const { return open_; }

  /// Reads one organizer record; open when it was read to its end (an exception leaves it not
  /// open, with what was read so far in place).
  void ExtractFromBlob(binaryio::IBinaryBase& in);

  /// `calibrator` comes in holding the spectrum's own calibrator. When lock-mass calibrators are
  /// held, entry `index` (taken as unsigned; "Spectrum number out of range." beyond the list) is
  /// fetched, and taken when the use-lock-mass flag is set and it holds a calibrator: true.
  /// Otherwise the calibrator is converted (ConvertCalibrationStrategy) and adapted to the
  /// reference calibrator of the key: true when a reference entry was found for the key, false
  /// (and the pointer as it came) when not. Not open: "No Calibrator.ami opened.".
  bool GetCalibrator(int index, EPolarity polarity, CMSMSInfo::EMSMSType msmsType,
                     calibration::ICalibrationTransformatorPtr& calibrator) const;

  /// Points `found` at the stored reference calibrator pointer of the key (true) or sets it to
  /// null (false; also without reference calibrators). Not open: "No Calibrator.ami opened.".
  bool RetrieveReferenceCalibrator(EPolarity polarity, CMSMSInfo::EMSMSType msmsType,
                                   calibration::ICalibrationTransformatorPtr** found) const;

  /// Makes `calibrator` adaptable to a reference of strategy `target`: a TOF1 calibrator (1 or 9)
  /// is rebuilt from its own constants for a TOF2 target (12 or 13); a temperature-compensated
  /// TOF2 calibrator (13) is converted to TOF1 for target 9. False for every other pair.
  bool ConvertCalibrationStrategy(int target, calibration::ICalibrationTransformatorPtr& calibrator) const;

  /// Converts and adapts `calibrator` to `reference`; false when either is empty or the
  /// conversion is not possible.
  bool MergeCalibrators(calibration::ICalibrationTransformatorPtr& calibrator,
                        calibration::ICalibrationTransformatorPtr const& reference) const;

  /// Replaces the reference calibrators by an empty set.
  void ClearReferenceCalibrators();

  CReferenceCalibratorsPtr const& GetReferenceCalibrators() const { return referenceCalibrators_; }
  CLockMassCalibrationMgr const& GetLockMassManager() const { return lockMassManager_; }
  bool GetUseLockMass() const { return useLockMass_; }

private:
  CReferenceCalibratorsPtr referenceCalibrators_;
  CLockMassCalibrationMgr lockMassManager_;
  bool useLockMass_ = false;
  bool open_ = false;
};

}  // namespace qarn::io::ami_reader
