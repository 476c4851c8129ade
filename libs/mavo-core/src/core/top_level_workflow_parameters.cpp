/*
 * Checks a private copy of the new parameters, installs it in the workflow, and goes back to the
 * previous set if that fails.
 */
#include <mavo/nodes/top_level_workflow.hpp>

#include "top_level_workflow_internals.hpp"

#include <mavo/nodes/on_destruction.hpp>

#include <parameters/parameter_set.hpp>

namespace qarn::mavo {

using qarn::logging::Level;

void TopLevelWorkflow::setParameters(ParameterSet const& parameters) {
  auto& in = *internals_;
  auto copy = std::make_shared<ParameterSet>(parameters);
  makeSureEventQueueIsClosedAndEmpty();
  in.eventQueue.open();
  // An exception from any step below closes the queue again; dismiss() at the end leaves it open.
  OnDestruction closeOnFailure([&in] { in.eventQueue.close(); });
  // Dependent values are worked out first so that the check covers them too.
  determineDependentParameters(*copy);
  copy->sanityCheck(ParameterSet::Policy::Throw);
  std::shared_ptr<ParameterSet> previous = in.parameters;
  in.parameters = copy;
  try {
    Workflow::setParameters(copy);
  } catch (...) {
    in.logger.log(Level::DEBUG, "Exception occurred during setParameters(). Rolling back.");
    in.parameters = previous;
    // Null when no set was accepted before; then there is nothing to hand back.
    if (previous) {
      try {
        Workflow::setParameters(previous);
      } catch (...) {
        // the set accepted before was valid then; the caller gets the first failure below
      }
    }
    throw;
  }
  closeOnFailure.dismiss();
}

}  // namespace qarn::mavo
