#include <zorvex/workflow/make_zvx_workflow.hpp>

#include <pelta/velquist_ms_workflow.hpp>
#include <pelta/velquist_workflow.hpp>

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
    QARN_THROW(std::runtime_error("The 3D feature finder (--ff 3d) is not part of this build of zvx-cmdline2; "
                                  "use --ff 4d for trapped-ion-mobility acquisitions."));
  }
  LoggerStream(logger, Level::INFO) << "Initializing 4d Feature Finder Workflow for lc-kestrix data";
  auto& workflow = qarn::mavo::addNewChild<pelta::VelquistWorkflow>(parent, "PeltaWorkflow");
  return FeatureFinderChild{workflow, workflow.getMsmsLimiterNode(), dynamic_cast<qarn::mavo::Workflow&>(workflow.getMsWorkflow())};
}

void noRecalibration(qarn::mavo::Workflow& root, TargetMsData target) {
  if (target == Ms3d) QARN_THROW(std::logic_error("no 3D feature finder in this build"));
  auto& workflow = dynamic_cast<pelta::VelquistWorkflow&>(root.getChildByName("PeltaWorkflow"));
  dynamic_cast<pelta::VelquistMsWorkflow&>(workflow.getChildByName("Ms")).noRecalibration();
}

void setFrameNumbers(qarn::mavo::Workflow& root, TargetMsData target, std::uint64_t msFrames, std::uint64_t precursors) {
  if (target == Ms3d) return;
  dynamic_cast<pelta::VelquistWorkflow&>(root.getChildByName("PeltaWorkflow")).setFrameNumbers(msFrames, precursors);
}

}  // namespace qarn::zvx::tlw_detail
