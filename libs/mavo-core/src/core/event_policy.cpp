/*
 * Prints an event policy by its enumerator name; a value outside the three cases falls out of the
 * switch and throws before anything is written.
 */
#include <mavo/nodes/event_policy.hpp>

#include <qarn/diag/throw.hpp>

#include <ostream>
#include <stdexcept>

namespace qarn::mavo {

std::ostream& operator<<(std::ostream& os, EventPolicy policy) {
  switch (policy) {
    case EventPolicy::Continue:
      return os << "Continue";
    case EventPolicy::AbortWorkflow:
      return os << "AbortWorkflow";
    case EventPolicy::SuppressOutput:
      return os << "SuppressOutput";
  }
  QARN_THROW(std::runtime_error("Unknown policy."));
}

}  // namespace qarn::mavo
