#include <mavo/nodes/synchronizer_node.hpp>

#include <qarn/diag/throw.hpp>

#include <stdexcept>

namespace qarn::mavo::detail {

void reportDroppedSynchronizedItems(qarn::logging::Logger& logger, std::string const& nodeName, std::size_t count, bool cancelled) {
  std::string const message = "SynchronizerNode '" + nodeName + "': no continue message arrived during the run; " +
                              std::to_string(count) + " held item" + (count == 1 ? " was" : "s were") + " dropped.";
  if (logger.isEnabled(qarn::logging::Level::ERROR)) logger.log(qarn::logging::Level::ERROR, message.c_str());
  // A cancelled run has failed already; its held items are expected to stay behind.
  if (!cancelled) QARN_THROW(std::runtime_error(message));
}

}  // namespace qarn::mavo::detail
