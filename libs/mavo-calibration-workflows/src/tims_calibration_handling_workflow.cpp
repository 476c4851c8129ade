/*
 * Explicitly instantiates the calibration handling workflow for the TIMS calibrant reader, so its
 * member code is emitted in this translation unit.
 */
#include <mavo-calibration-workflows/read_tims_calibrants.hpp>
#include <mavo-calibration-workflows/tims_calibration_handling_workflow.hpp>
#include <mavo-calibration-workflows/tims_calibration_handling_workflow_impl.hpp>

namespace qarn::mavo_calibration::tims {

template class TimsCalibrationHandlingWorkflow<qarn::io::mavo::ReadTimsCalibrants>;

}  // namespace qarn::mavo_calibration::tims
