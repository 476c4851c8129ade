#include "async_sink_joiner.hpp"

#include "async_sink.hpp"

#include <cstdlib>

namespace qarn::logging::impl {

namespace {

void stopAllAtExit() { AsyncSinkJoiner::instance().stopAll(); }

}  // namespace

AsyncSinkJoiner& AsyncSinkJoiner::instance() {
  // Never destroyed: sinks that outlive the exit handler still unregister safely.
  static AsyncSinkJoiner* const joiner = [] {
    auto* j = new AsyncSinkJoiner();
    std::atexit(&stopAllAtExit);
    return j;
  }();
  return *joiner;
}

void AsyncSinkJoiner::add(AsyncSink* sink) {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  running_sinks_.insert(sink);
}

void AsyncSinkJoiner::remove(AsyncSink* sink) {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  running_sinks_.erase(sink);
}

void AsyncSinkJoiner::stopAll() {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  while (!running_sinks_.empty()) {
    AsyncSink* sink = *running_sinks_.begin();
    running_sinks_.erase(running_sinks_.begin());
    sink->stopWorker();
  }
}

}  // namespace qarn::logging::impl
