#include <calibrator-ami-reader/tof2_to_tof1_temp_comp.hpp>

#include <calibration-core/calibration/tof2_to_tof1.hpp>

namespace qarn::calibration {

bool TOF2ToTOF1TempCompTransformator(ICalibrationTransformatorPtr source, ICalibrationTransformatorPtr& converted) {
  ICalibrationTransformatorPtr result;
  if (!TOF2ToTOF1TempCompTransformatorVar(std::move(source), result)) return false;
  // The calibration library's conversion keeps the measurement mode; this one is the bare
  // transformation of the converted constants.
  if (result) result->SetMeasurementModeInfo(IMeasurementModeInfoPtr());
  converted = result;
  return true;
}

}  // namespace qarn::calibration
