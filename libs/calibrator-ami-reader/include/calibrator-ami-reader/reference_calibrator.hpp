#pragma once

#include <calibrator-ami-reader/ami_types.hpp>

#include <calibration-core/transformation/i_calibration_transformator.hpp>

#include <qarn/binaryio/ibinary_base.hpp>

namespace qarn::io::ami_reader {

/// One reference calibrator: the m/z transformation of a polarity and MS/MS type against which
/// spectrum calibrators are adapted. Copies share the transformation.
class CReferenceCalibrator {
public:
  CReferenceCalibrator() = default;
  CReferenceCalibrator(EPolarity const& polarity, CMSMSInfo::EMSMSType const& msmsType,
                       calibration::ICalibrationTransformatorPtr const& calibrator);

  /// Reads one "ReferenceCalibrator" record (0.1, 0.2 or 0.3) into this entry. 0.1 (a text) and
  /// 0.2 (bytes) are read, then refused with "Untested code path."; 0.3 holds a
  /// reference-transformation record, which may leave the calibrator empty.
  void ExtractFromBlob(binaryio::IBinaryBase& in);

  EPolarity polarity = ePolarityUnset;
  CMSMSInfo::EMSMSType msmsType = CMSMSInfo::eMSMSTypeDefault;
  calibration::ICalibrationTransformatorPtr calibrator;
};

}  // namespace qarn::io::ami_reader
