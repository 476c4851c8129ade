#pragma once

#include <mavo/datatypes/workflow_item_id.hpp>

#include <qarn/logging/logger.hpp>

#include <cstddef>
#include <string>

namespace qarn::mavo::detail {

// The per-item texts of the node templates, kept out of the templates. Callers build trace
// texts only when TRACE is enabled.

/// "Node '<name>', Input Item <id>, Item addr=<p>, Output Item <id>, Algorithm addr=<p>".
std::string algorithmTraceText(std::string const& nodeName, WorkflowItemId const& input, void const* inputAddress,
                               WorkflowItemId const& output, void const* bodyAddress);

/// "RouterNode '<name>', Input Item <id>, Output Item <id> routing to port <n>".
std::string routerTraceText(std::string const& nodeName, WorkflowItemId const& input, WorkflowItemId const& output,
                            std::size_t port);

/// Logs an item that no successor of its router port took: at WARN when `first`, else at DEBUG.
void logUnroutedItem(qarn::logging::Logger& logger, bool first, std::string const& routerName, WorkflowItemId const& item,
                     std::size_t port);

}  // namespace qarn::mavo::detail
