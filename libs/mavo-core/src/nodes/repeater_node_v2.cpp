#include <mavo/nodes/repeater_node_v2.hpp>

#include <qarn/diag/throw.hpp>

#include <stdexcept>

namespace qarn::mavo::detail {

void reportUnrepeatedItems(qarn::logging::Logger& logger, std::string const& nodeName, std::size_t count,
                           std::vector<std::uint64_t> const& numbers, bool cancelled) {
  constexpr std::size_t shownNumbers = 10;
  std::string message = "RepeaterNodeV2 '" + nodeName + "': no repeatable item arrived for " + std::to_string(count) + " input item" +
                        (count == 1 ? "" : "s") + " (item numbers:";
  for (std::size_t i = 0; i < numbers.size() && i < shownNumbers; ++i) message += (i == 0 ? " " : ", ") + std::to_string(numbers[i]);
  if (numbers.size() > shownNumbers) message += ", ... " + std::to_string(numbers.size() - shownNumbers) + " more";
  message += ").";
  if (logger.isEnabled(qarn::logging::Level::ERROR)) logger.log(qarn::logging::Level::ERROR, message.c_str());
  if (!cancelled) QARN_THROW(std::runtime_error(message));
}

}  // namespace qarn::mavo::detail
