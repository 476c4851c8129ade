#pragma once

#include <lcms-calibration/lcms_calibration_configuration.hpp>

namespace qarn::algorithm {

/// The m/z recalibration body over its input table, output table and diagnostics record. The
/// configuration (parameters, events, text form) is the same for every instance.
template <class LCMSIn, class LCMSOut, class CalibrationCharacteristics>
class LCMSCalibration : public LCMSCalibrationConfiguration {
public:
  using input_type = LCMSIn;
  using output_type = LCMSOut;
  using characteristics_type = CalibrationCharacteristics;
};

}  // namespace qarn::algorithm
