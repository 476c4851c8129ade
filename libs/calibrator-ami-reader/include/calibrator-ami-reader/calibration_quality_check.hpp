#pragma once

#include <calibration-core/transformation/i_calibration_transformator.hpp>

#include <qarn/binaryio/ibinary_base.hpp>

#include <vector>

namespace qarn::io::ami_reader {

/// The quality check of a calibration status ("CalibrationQualityCheck" 0.1 or 0.2): a calibrator,
/// lists and values kept as read. The numbers of the lists give their order in the record.
struct CalibrationQualityCheck {
  calibration::ICalibrationTransformatorPtr calibrator;
  std::vector<double> qualityList1;
  std::vector<double> qualityList2;
  double qualityValue1 = 0.0;
  double qualityValue2 = 0.0;  ///< not carried by the record
  double qualityValue3 = 0.0;  ///< not carried by the record
  std::vector<double> qualityList5;
  std::vector<double> qualityList6;
  std::vector<double> qualityList3;
  std::vector<double> qualityList4;
};

/// Reads one quality-check record. Version 0.1 stores its calibrator as text, which is refused
/// ("Untested code path."); 0.2 in the binary form.
binaryio::IBinaryBase& operator>>(binaryio::IBinaryBase& in, CalibrationQualityCheck& check);

}  // namespace qarn::io::ami_reader
