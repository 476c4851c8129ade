/*
 * Writes each record to standard error under the shared output mutex and flushes before the lock
 * is released.
 */
#include "debug_output_sink.hpp"

#include <cstdio>

namespace qarn::logging::impl {

DebugOutputSink::DebugOutputSink(OutputMutex output) : output_(std::move(output)) {}

void DebugOutputSink::write(Event const& event) {
  boost::lock_guard<boost::mutex> lock(*output_);
  std::fputs(event.text.c_str(), stderr);
  std::fflush(stderr);
}

}  // namespace qarn::logging::impl
