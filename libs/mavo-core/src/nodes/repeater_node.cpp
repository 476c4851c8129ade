/*
 * Defines, reads and logs the repeat count "N" of a repeater node.
 */
#include <mavo/nodes/repeater_node.hpp>

namespace qarn::mavo::detail {

ParameterSet repeaterParameterDefinition() {
  ParameterSet definition("");
  definition.addParameter("N", "Number of times the repeater must repeat its input item.", 1, true);
  return definition;
}

std::size_t readRepeatCount(ParameterSet const& parameters, std::string const& nodeName) {
  // Read as a signed int so that a negative value can be refused before the cast below, which
  // would turn -1 into the largest std::size_t. Zero is accepted.
  int const count = parameters.getParameterValue<int>("N");
  if (count < 0) {
    QARN_THROW(std::invalid_argument("Repeater node '" + nodeName + "': parameter \"N\" must not be negative (got " +
                                     std::to_string(count) + ")."));
  }
  return static_cast<std::size_t>(count);
}

// Checks the level first, so the line is not put together when DEBUG is off.
void logRepeaterConfigured(qarn::logging::Logger& logger, std::string const& nodeName, std::size_t count) {
  if (logger.isEnabled(qarn::logging::Level::DEBUG)) {
    qarn::logging::LoggerStream(logger, qarn::logging::Level::DEBUG)
        << "Repeater node '" << nodeName << "' configured to repeat " << count << " times.\n";
  }
}

}  // namespace qarn::mavo::detail
