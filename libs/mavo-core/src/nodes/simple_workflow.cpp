/*
 * Derives a tag name from the owner's address, which differs between owners alive together.
 */
#include <mavo/nodes/simple_workflow.hpp>

#include <sstream>

namespace qarn::mavo::detail {

std::string simpleWorkflowTagName(void const* owner) {
  std::ostringstream text;
  text << "SimpleWorkflow #" << owner;
  return text.str();
}

}  // namespace qarn::mavo::detail
