#pragma once

#include <iosfwd>

namespace qarn::mavo {

/// How a node goes on after one of its bodies raised an event.
enum class EventPolicy : int {
  Continue = 1,        ///< carry on as if the body had succeeded
  AbortWorkflow = 2,   ///< cancel the run, then behave as SuppressOutput
  SuppressOutput = 3,  ///< nothing leaves the node for that item
};

/// Writes "Continue", "AbortWorkflow" or "SuppressOutput"; throws std::runtime_error "Unknown policy." otherwise.
std::ostream& operator<<(std::ostream& os, EventPolicy policy);

}  // namespace qarn::mavo
