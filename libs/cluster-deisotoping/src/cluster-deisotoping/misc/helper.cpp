/*
 * Throws the library's errors through QARN_THROW: std::logic_error with a message, or a
 * ProcessingEvent that carries an event name and detail.
 */
#include <cluster-deisotoping/misc/helper.hpp>

#include <mavo/nodes/processing_event.hpp>
#include <qarn/diag/throw.hpp>

#include <stdexcept>

namespace qarn::algorithm::cluster_deisotoping {

void throwLogic(std::string const& message) { QARN_THROW(std::logic_error(message)); }

void throwProcessing(std::string const& eventName, std::string const& detail) {
  QARN_THROW(qarn::mavo::ProcessingEvent(eventName, detail));
}

}  // namespace qarn::algorithm::cluster_deisotoping
