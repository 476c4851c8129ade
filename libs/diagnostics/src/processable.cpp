/*
 * Terminates and reaps the held child on destruction or move assignment, both of which go through
 * stop().
 */
#include "processable.hpp"

#include "trace_notice.hpp"

#include <cstdio>
#include <utility>

namespace qarn::diag::details {

processable::processable(qarn_boost::process::child child) : child_(std::move(child)) {}

// A moved-from optional still holds a value, so std::exchange empties the source; otherwise its
// destructor would stop the child too.
processable::processable(processable&& other) noexcept : child_(std::exchange(other.child_, std::nullopt)) {}

processable& processable::operator=(processable&& other) noexcept {
  if (this != &other) {
    stop();
    child_ = std::exchange(other.child_, std::nullopt);
  }
  return *this;
}

processable::~processable() { stop(); }

void processable::stop() noexcept {
  if (!child_) return;
  try {
    child_->terminate(false);
    // Waiting after the signal reaps the child, so no zombie stays behind.
    child_->wait();
  } catch (...) {
    trace_notice("Process termination failed");
  }
  // Releasing the streams closes the pipe descriptors.
  child_.reset();
}

}  // namespace qarn::diag::details
