/*
 * Looks up the chunk tag of an item and words the warning about chunks that never arrived.
 */
#include <mavo/nodes/chunk_reorder_node.hpp>
#include <mavo/nodes/internal/number_list_text.hpp>

#include <boost/any.hpp>

#include <stdexcept>

namespace qarn::mavo::detail {

ChunkInformation const* chunkInformationOf(Taggable const& item, std::string const& tagName) {
  try {
    // The pointer form of any_cast yields null for a tag of another type, so that case ends like
    // the missing tag below. The result points at the stored tag, not at a copy.
    return boost::any_cast<ChunkInformation>(&item.getTagAny(tagName));
  } catch (std::out_of_range const&) {
    return nullptr;
  }
}

void reportMissingChunks(qarn::logging::Logger& logger, std::string const& nodeName,
                         std::vector<std::pair<std::size_t, std::size_t>> const& missing, std::size_t released) {
  if (!logger.isEnabled(qarn::logging::Level::WARN)) return;
  std::string text;
  for (std::size_t at = 0; at < missing.size();) {
    std::size_t const stream = missing[at].first;
    std::vector<std::uint64_t> numbers;
    // Joins neighbours only, so `missing` must be grouped by stream: {0,3}, {1,2}, {1,5} gives
    // "stream 0: 3; stream 1: 2, 5" unless the list is shortened.
    for (; at < missing.size() && missing[at].first == stream; ++at) numbers.push_back(missing[at].second);
    if (!text.empty()) text += "; ";
    text += "stream " + std::to_string(stream) + ": " + numberListText(numbers);
  }
  std::string const message = "ChunkReorderNode '" + nodeName + "': chunks that never arrived (" + text + "); the " +
                              std::to_string(released) + " later chunk" + (released == 1 ? "" : "s") +
                              " held for them went on without them.";
  logger.log(qarn::logging::Level::WARN, message.c_str());
}

}  // namespace qarn::mavo::detail
