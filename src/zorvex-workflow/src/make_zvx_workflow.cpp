/*
 * Adds the feature finder for the chosen data target to a parent workflow and later adjusts it by
 * looking it up again. Ms3d selects the 3D finder and any other target the 4D one, each under its
 * own fixed child name. The later functions search by that name, so they need the finder to be in
 * place already and the same target as at its creation.
 */
#include <zorvex/workflow/make_zvx_workflow.hpp>

#include <pelta/velquist_ms_workflow.hpp>
#include <pelta/velquist_workflow.hpp>
#include <zvx3d/zorvex_ms_workflow.hpp>
#include <zvx3d/zorvex_workflow.hpp>

#include <mavo/nodes/add_new_child.hpp>
#include <qarn/diag/throw.hpp>
#include <qarn/logging/logger_stream.hpp>

#include <stdexcept>

namespace qarn::zvx::tlw_detail {

using qarn::logging::Level;
using qarn::logging::LoggerStream;

std::string makeWorkflowName(TargetMsData target) { return target == Ms3d ? "Zorvex" : "Velquist"; }

FeatureFinderChild makeZvxWorkflow(qarn::mavo::Workflow& parent, TargetMsData target, qarn::logging::Logger& logger) {
  if (target == Ms3d) {
    LoggerStream(logger, Level::INFO) << "Initializing 3d Feature Finder Workflow for Lcms data";
    auto& workflow = qarn::mavo::addNewChild<ZorvexWorkflow>(parent, "ZvxWorkflow");
    // The first three members refer to one and the same finder object. The MS sub-workflow comes
    // through a reference cast, which throws std::bad_cast on a mismatch and cannot yield null.
    return FeatureFinderChild{workflow, workflow, workflow, workflow.getMsmsLimiterNode(),
                              dynamic_cast<qarn::mavo::Workflow&>(workflow.getMsWorkflow())};
  }
  LoggerStream(logger, Level::INFO) << "Initializing 4d Feature Finder Workflow for lc-kestrix data";
  auto& workflow = qarn::mavo::addNewChild<pelta::VelquistWorkflow>(parent, "PeltaWorkflow");
  return FeatureFinderChild{workflow, workflow, workflow, workflow.getMsmsLimiterNode(), dynamic_cast<qarn::mavo::Workflow&>(workflow.getMsWorkflow())};
}

void noRecalibration(qarn::mavo::Workflow& root, TargetMsData target) {
  if (target == Ms3d) {
    auto& workflow = dynamic_cast<ZorvexWorkflow&>(root.getChildByName("ZvxWorkflow"));
    dynamic_cast<ZorvexMsWorkflow&>(workflow.getChildByName("Ms")).noRecalibration();
    return;
  }
  auto& workflow = dynamic_cast<pelta::VelquistWorkflow&>(root.getChildByName("PeltaWorkflow"));
  dynamic_cast<pelta::VelquistMsWorkflow&>(workflow.getChildByName("Ms")).noRecalibration();
}

void setFrameNumbers(qarn::mavo::Workflow& root, TargetMsData target, std::uint64_t msFrames, std::uint64_t precursors) {
  // For Ms3d both counts are dropped without an error, so a caller need not branch on the target.
  if (target == Ms3d) return;
  dynamic_cast<pelta::VelquistWorkflow&>(root.getChildByName("PeltaWorkflow")).setFrameNumbers(msFrames, precursors);
}

}  // namespace qarn::zvx::tlw_detail
