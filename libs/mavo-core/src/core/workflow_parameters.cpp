/*
 * Gathers the parameter definitions of a workflow's direct children into one nested set, and later
 * hands a filled set back down to the same children. Both directions find a child's entry by its
 * node name, so the two methods must keep using the same key.
 */
#include <mavo/nodes/workflow.hpp>

#include "workflow_internals.hpp"

#include <parameters/parameter_set.hpp>

#include <qarn/diag/throw.hpp>

#include <stdexcept>

namespace qarn::mavo {

ParameterSet Workflow::getParameterDefinition() const {
  ParameterSet definition(getNodeName());
  for (auto const& child : internals_->children) {
    auto const* parameterized = dynamic_cast<IParameterized const*>(child.get());
    if (parameterized == nullptr) continue;
    ParameterSet childDefinition = parameterized->getParameterDefinition();
    if (childDefinition.empty()) continue;
    childDefinition.setName(child->getNodeName());
    definition.addChildParameterSet(std::move(childDefinition));
  }
  addOwnParameterDefinition(definition);
  return definition;
}

void Workflow::setParameters(std::shared_ptr<ParameterSet const> parameters) {
  for (auto const& child : internals_->children) {
    auto* parameterized = dynamic_cast<IParameterized*>(child.get());
    if (parameterized == nullptr) continue;
    std::shared_ptr<ParameterSet const> childParameters = parameters->getChildParameterSet(child->getNodeName());
    // A child with an empty definition has no entry in the gathered set, so it gets an empty set
    // here. A child that does define parameters makes the call throw, after the children before it
    // have already received theirs.
    if (!childParameters) {
      if (!parameterized->getParameterDefinition().empty()) {
        QARN_THROW(std::runtime_error("Parameter set lacks entry for " + child->getNodeName()));
      }
      childParameters = std::make_shared<ParameterSet const>("");
    }
    parameterized->setParameters(childParameters);
  }
  setOwnParameters(*parameters);
}

}  // namespace qarn::mavo
