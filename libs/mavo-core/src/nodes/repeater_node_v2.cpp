/*
 * Reports input items that no repeatable item arrived for, in the log and, unless the run was
 * cancelled, by an exception.
 */
#include <mavo/nodes/repeater_node_v2.hpp>
#include <mavo/nodes/internal/number_list_text.hpp>

#include <qarn/diag/throw.hpp>

#include <stdexcept>

namespace qarn::mavo::detail {

void reportUnrepeatedItems(qarn::logging::Logger& logger, std::string const& nodeName, std::size_t count,
                           std::vector<std::uint64_t> const& numbers, bool cancelled) {
  std::string const message = "RepeaterNodeV2 '" + nodeName + "': no repeatable item arrived for " + std::to_string(count) +
                              " input item" + (count == 1 ? "" : "s") + " (item numbers: " + numberListText(numbers) + ").";
  // Logged ahead of the throw, so a cancelled run leaves the message too, although nothing is
  // thrown for it.
  if (logger.isEnabled(qarn::logging::Level::ERROR)) logger.log(qarn::logging::Level::ERROR, message.c_str());
  if (!cancelled) QARN_THROW(std::runtime_error(message));
}

}  // namespace qarn::mavo::detail
