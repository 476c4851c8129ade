/*
 * Hands 4D features and their precursor assignments to the shared gather template, which receives
 * the caller's result object by reference. The logger is fetched once, at construction.
 */
#include <zorvex/gather_pelta_result.hpp>

#include <zorvex/ms_result_gathering.hpp>

namespace qarn::zvx::pelta {

GatherPeltaResult::GatherPeltaResult() : logger_(qarn::logging::Logger::getLogger("qarn.pelta.GatherPeltaResult")) {}

void GatherPeltaResult::process(MiniFeatures4d const& features, TriggerPrecursorAssignmentMap const& assignments,
                                qarn::io::mavo::MsInputInfo const& info,
                                qarn::mavo_calibration::CalibrationResult const& calibration,
                                ZvxMsResult<FeatureFinder4d>& result) const {
  // The closing flag is true here, while GatherZvxResult passes false.
  ms_result_gathering::gather<FeatureFinder4d>(logger_, "pelta", features, assignments, info, calibration, result, true);
}

}  // namespace qarn::zvx::pelta
