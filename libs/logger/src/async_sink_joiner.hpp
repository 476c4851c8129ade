#pragma once

#include <mutex>
#include <unordered_set>

namespace qarn::logging::impl {

class AsyncSink;

/// The asynchronous sinks whose worker still runs. One per process, created by the first
/// asynchronous sink and never destroyed; at normal process exit it stops (drains and joins)
/// every sink still registered.
class AsyncSinkJoiner {
public:
  static AsyncSinkJoiner& instance();

  void add(AsyncSink* sink);
  /// Waits while the exit handler is stopping sinks, so a sink is never destroyed under it.
  void remove(AsyncSink* sink);
  /// Stops every registered sink; run by the exit handler.
  void stopAll();

private:
  AsyncSinkJoiner() = default;

  std::recursive_mutex mutex_;  // a sink released while stopping another may unregister itself
  std::unordered_set<AsyncSink*> running_sinks_;
};

}  // namespace qarn::logging::impl
