/*
 * Builds the trace texts of algorithm and router nodes and logs items that no successor took.
 */
#include <mavo/nodes/internal/node_texts.hpp>

#include <sstream>

namespace qarn::mavo::detail {

// The algorithm node tests search the trace for "Node '...', Input Item " and compare everything
// from "Algorithm addr=" to the end of the line, so the body address has to stay the last field.
std::string algorithmTraceText(std::string const& nodeName, WorkflowItemId const& input, void const* inputAddress,
                               WorkflowItemId const& output, void const* bodyAddress) {
  std::ostringstream text;
  text << "Node '" << nodeName << "', Input Item " << input.str() << ", Item addr=" << inputAddress << ", Output Item "
       << output.str() << ", Algorithm addr=" << bodyAddress;
  return text.str();
}

std::string routerTraceText(std::string const& nodeName, WorkflowItemId const& input, WorkflowItemId const& output,
                            std::size_t port) {
  return "RouterNode '" + nodeName + "', Input Item " + input.str() + ", Output Item " + output.str() + " routing to port " +
         std::to_string(port);
}

void logUnroutedItem(qarn::logging::Logger& logger, bool first, std::string const& routerName, WorkflowItemId const& item,
                     std::size_t port) {
  // A call without `first` logs at DEBUG, which keeps a router that drops many items from filling
  // the log with warnings.
  qarn::logging::LoggerStream(logger, first ? qarn::logging::Level::WARN : qarn::logging::Level::DEBUG)
      << "RouterNode '" << routerName << "': item " << item.str() << " routed to port " << port
      << " was taken by no successor and is dropped.";
}

}  // namespace qarn::mavo::detail
