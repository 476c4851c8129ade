/*
 * Builds an exception whose what() text names the event, while name and info are also stored
 * separately for code that handles it.
 */
#include <mavo/nodes/processing_event.hpp>

namespace qarn::mavo {

namespace {

// Name "e" and info "i" end the text with 'e'(i). and an empty info leaves out the brackets.
std::string eventMessage(std::string const& name, std::string const& info) {
  std::string message = "A MAVO-compatible algorithm produced an unhandled event '" + name + "'";
  if (!info.empty()) message += "(" + info + ")";
  message += ".";
  return message;
}

}  // namespace

ProcessingEvent::ProcessingEvent(std::string const& name, std::string const& info)
    : std::runtime_error(eventMessage(name, info)), name_(name), info_(info) {}

ProcessingEvent::~ProcessingEvent() = default;

}  // namespace qarn::mavo
