#pragma once

#include <zorvex/workflow/feature_finder_child.hpp>
#include <zorvex/workflow/target_ms_data.hpp>

#include <qarn/logging/logger.hpp>

#include <cstdint>
#include <string>

namespace qarn::mavo {
class Workflow;
}

namespace qarn::zvx {
namespace tlw_detail {

/// "Zorvex" for Ms3d, "Velquist" for any other target: the root workflow's name.
std::string makeWorkflowName(TargetMsData target);

/// Adds the feature-finder sub-workflow of the target to `parent` ("ZvxWorkflow" for Ms3d,
/// "PeltaWorkflow" for the 4D finder), after its INFO line, and returns it.
FeatureFinderChild makeZvxWorkflow(qarn::mavo::Workflow& parent, TargetMsData target, qarn::logging::Logger& logger);

/// The MS sub-workflow of the root's feature-finder child skips its recalibration (progress
/// weights). std::bad_cast when the child is not of the target's class.
void noRecalibration(qarn::mavo::Workflow& root, TargetMsData target);

/// Progress weights of the 4D workflow's MS and MS/MS parts; nothing for Ms3d.
void setFrameNumbers(qarn::mavo::Workflow& root, TargetMsData target, std::uint64_t msFrames, std::uint64_t precursors);

}  // namespace tlw_detail
}  // namespace qarn::zvx
