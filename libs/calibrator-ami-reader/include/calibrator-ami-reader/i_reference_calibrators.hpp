#pragma once

#include <calibrator-ami-reader/ami_types.hpp>
#include <calibrator-ami-reader/calibration_container.hpp>

#include <calibration-core/transformation/i_calibration_transformator.hpp>

#include <qarn/binaryio/ibinary_base.hpp>

namespace qarn::io::ami_reader {

/// A set of reference calibrators keyed by polarity and MS/MS type.
class IReferenceCalibrators {
public:
  virtual ~IReferenceCalibrators() = default;

  virtual void AddCalibrator(EPolarity const& polarity, CMSMSInfo::EMSMSType const& msmsType,
                             calibration::ICalibrationTransformatorPtr const& calibrator) = 0;
  /// Points `found` at the stored calibrator pointer of the first matching entry (true), or sets
  /// it to null (false).
  virtual bool RetrieveCalibrator(EPolarity polarity, CMSMSInfo::EMSMSType msmsType,
                                  calibration::ICalibrationTransformatorPtr** found) = 0;
  virtual bool ChangeCalibrators(IReferenceCalibrators const& other) = 0;
  virtual bool AdaptCalibrators(IReferenceCalibrators const& other) = 0;
  virtual bool GetEnableAssert() const = 0;
  virtual void SetEnableAssert(bool enable) = 0;
  virtual void ExtractFromBlob(binaryio::IBinaryBase& in) = 0;
  virtual bool IsEmpty() const = 0;
  virtual CCalibrationContainer& GetCalibrationContainer() = 0;
  virtual CCalibrationContainer const& GetCalibrationContainer() const = 0;

protected:
  IReferenceCalibrators() = default;
  IReferenceCalibrators(IReferenceCalibrators const&) = default;
  IReferenceCalibrators& operator=(IReferenceCalibrators const&) = default;
};

}  // namespace qarn::io::ami_reader
