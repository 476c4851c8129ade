#pragma once

#include <calibrator-ami-reader/calibration_container.hpp>
#include <calibrator-ami-reader/lock_mass_recalibration_params.hpp>

#include <calibration-core/transformation/i_calibration_transformator.hpp>

#include <qarn/binaryio/ibinary_base.hpp>

#include <boost/shared_ptr.hpp>

#include <vector>

namespace qarn::io::ami_reader {

using CCalibratorPtr = calibration::ICalibrationTransformatorPtr;

/// The per-spectrum lock-mass calibrators of a calibrator file ("CLockMassCalibrationMgr" 1.0 or
/// 1.1), with the lock-mass recalibration parameters and calibration statuses that came with them.
class CLockMassCalibrationMgr {
public:
  /// One lock-mass calibrator entry ("CLockMassCalibrationMgr::CCalibrationData" 1.0 to 1.3).
  /// Copies share the calibrator.
  class CCalibrationData {
  public:
    /// Reads one entry: a presence value and the calibrator of its version (1.0 a text, refused
    /// with "Untested code path."; 1.1 a legacy blob; 1.2 and 1.3 the binary form), then below
    /// 1.3 a presence value and a status record that is read and dropped.
    void ExtractFromBlob(binaryio::IBinaryBase& in);

    CCalibratorPtr calibrator;
    /// The entry says a calibrator is present, but its bytes decode to none (an unknown block
    /// type, an empty blob): the spectrum keeps its own calibration, which the reader reports.
    bool presentWithoutCalibrator = false;
  };

  CLockMassCalibrationMgr() = default;

  /// Reads one manager record. The entry list is replaced; the parameters only when the record
  /// holds some; version 1.1 also reads the status container. The entry count is checked against
  /// the bytes left before any entry is made.
  void ExtractFromBlob(binaryio::IBinaryBase& in);

  bool HasLockMassCalibrators() const { return !calibrators_.empty(); }

  /// The calibrator of spectrum position `spectrum`; std::out_of_range "Spectrum number out of
  /// range." when it is not below the number of entries.
  CCalibratorPtr const& GetCalibrationPtr(unsigned int spectrum) const;
  CCalibratorPtr& GetCalibrationPtr(unsigned int spectrum);

  /// Empties the list and releases the parameters.
  void ClearCalibration();
  /// Every entry becomes empty; the number of entries stays.
  void ResetCalibrators();
  /// As ResetCalibrators(), and a copy of `params` becomes the new parameters.
  void ResetCalibrators(CDAMethodMSLockMassRecalibrationParams const& params);

  boost::shared_ptr<CDAMethodMSLockMassRecalibrationParams> const& GetRecalibrationParams() const { return params_; }
  std::vector<CCalibrationData> const& GetCalibrators() const { return calibrators_; }
  CCalibrationContainer const& GetCalibrationContainer() const { return container_; }

private:
  boost::shared_ptr<CDAMethodMSLockMassRecalibrationParams> params_;
  std::vector<CCalibrationData> calibrators_;
  CCalibrationContainer container_;
};

}  // namespace qarn::io::ami_reader
