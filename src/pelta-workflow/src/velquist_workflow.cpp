/*
 * Explicitly instantiates the workflow template with its MS workflow and the precursor assignment
 * based on FeatureFinder4d.
 */
#include <pelta/velquist_ms_workflow.hpp>
#include <pelta/velquist_workflow_impl.hpp>

#include <zorvex/trigger_precursor_assignment.hpp>

namespace qarn::zvx::pelta {

template class BasicVelquistWorkflow<VelquistMsWorkflow, qarn::zvx::TriggerPrecursorAssignment<qarn::zvx::FeatureFinder4d>>;

}  // namespace qarn::zvx::pelta
