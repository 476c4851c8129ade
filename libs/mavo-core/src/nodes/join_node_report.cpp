/*
 * Writes one log line about the items a join node could not match.
 */
#include <mavo/nodes/join_node.hpp>
#include <mavo/nodes/internal/number_list_text.hpp>

#include <algorithm>
#include <cstdint>

namespace qarn::mavo::detail {

void logUnmatchedJoinItems(qarn::logging::Logger& logger, std::string const& nodeName, std::size_t count,
                           std::vector<std::size_t> const& keys, bool keyed, bool expected, bool cancelled) {
  // Leftovers of a path not taken or of a cancelled run are no surprise, so they do not warn. The
  // wording below follows `expected` alone: a cancelled run still reads "never sent".
  auto const level = expected || cancelled ? qarn::logging::Level::DEBUG : qarn::logging::Level::WARN;
  if (!logger.isEnabled(level)) return;
  std::vector<std::uint64_t> sorted(keys.begin(), keys.end());
  // The list may be cut short when printed; sorting first makes the numbers shown the smallest
  // ones.
  std::sort(sorted.begin(), sorted.end());
  qarn::logging::LoggerStream line(logger, level);
  if (expected) {
    line << "JoinNode '" << nodeName << "': " << count << " item" << (count == 1 ? "" : "s")
         << " of a path not taken left unmatched";
  } else {
    line << "JoinNode '" << nodeName << "': " << count << " unmatched item" << (count == 1 ? " was" : "s were")
         << " never sent: the run ended before " << (count == 1 ? "its partners" : "their partners") << " arrived";
  }
  if (keyed && !sorted.empty()) line << " (item numbers without partners: " << numberListText(sorted) << ")";
  line << ".";
}

}  // namespace qarn::mavo::detail
