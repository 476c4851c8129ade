/*
 * Hands 3D features and their precursor assignments to the same gather template that
 * GatherPeltaResult uses, with its own logger and the finder name "zvx".
 */
#include <zorvex/gather_zvx_result.hpp>

#include <zorvex/ms_result_gathering.hpp>

namespace qarn::zvx {

GatherZvxResult::GatherZvxResult() : logger_(qarn::logging::Logger::getLogger("qarn.zvx.GatherZvxResult")) {}

void GatherZvxResult::process(MiniFeatures3d const& features, TriggerPrecursorAssignmentMap const& assignments,
                              qarn::io::mavo::MsInputInfo const& info,
                              qarn::mavo_calibration::CalibrationResult const& calibration,
                              ZvxMsResult<FeatureFinder3d>& result) const {
  // The closing flag is false here, while the 4D counterpart passes true.
  ms_result_gathering::gather<FeatureFinder3d>(logger_, "zvx", features, assignments, info, calibration, result, false);
}

}  // namespace qarn::zvx
