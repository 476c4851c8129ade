#include <mavo/nodes/join_node.hpp>

#include <algorithm>

namespace qarn::mavo::detail {

void logUnmatchedJoinItems(qarn::logging::Logger& logger, std::string const& nodeName, std::size_t count,
                           std::vector<std::size_t> const& keys, bool keyed) {
  if (!logger.isEnabled(qarn::logging::Level::WARN)) return;
  constexpr std::size_t shownKeys = 10;
  std::vector<std::size_t> sorted(keys);
  std::sort(sorted.begin(), sorted.end());
  qarn::logging::LoggerStream line(logger, qarn::logging::Level::WARN);
  line << "JoinNode '" << nodeName << "': " << count << " unmatched item" << (count == 1 ? "" : "s")
       << " at the end of the run were never sent";
  if (keyed && !sorted.empty()) {
    line << " (item numbers without partners:";
    for (std::size_t i = 0; i < sorted.size() && i < shownKeys; ++i) line << (i == 0 ? " " : ", ") << sorted[i];
    if (sorted.size() > shownKeys) line << ", ... " << sorted.size() - shownKeys << " more";
    line << ")";
  }
  line << ".";
}

}  // namespace qarn::mavo::detail
