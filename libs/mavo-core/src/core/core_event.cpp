/*
 * Builds a timestamped event record whose dotted path grows at the front as senders add their
 * names, until a mapping replaces the whole path, and prints it as one line of text.
 */
#include <mavo/nodes/core_event.hpp>

#include <chrono>
#include <ctime>
#include <ostream>
#include <utility>

namespace qarn::mavo {

CoreEvent::CoreEvent() : timeStamp_(0), path_("<Uninitialized CoreEvent>"), abort_(false) {}

CoreEvent::CoreEvent(std::string path, std::string info)
    : timeStamp_(std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::system_clock::now().time_since_epoch())
                     .count()),
      path_(std::move(path)),
      info_(std::move(info)),
      abort_(false) {}

// Sender "a" turns path "b" into "a.b"; an empty path takes the sender alone, so no trailing dot
// appears.
void CoreEvent::pushFrontSender(std::string const& sender) {
  if (path_.empty()) {
    path_ = sender;
  } else {
    path_ = sender + "." + path_;
  }
}

void CoreEvent::applyMapping(std::string const& newPath) { path_ = newPath; }

std::ostream& operator<<(std::ostream& os, CoreEvent const& event) {
  std::time_t const seconds = static_cast<std::time_t>(event.getTimeStamp() / 1000000000);
  std::tm local{};
  char buffer[256] = {0};
  // If the conversion fails, the zero-filled buffer prints as an empty time.
  if (localtime_r(&seconds, &local) != nullptr) std::strftime(buffer, sizeof buffer, "%c", &local);
  os << "[@" << buffer << "] " << event.getPathName();
  if (!event.getInfo().empty()) os << " (" << event.getInfo() << ")";
  return os;
}

}  // namespace qarn::mavo
