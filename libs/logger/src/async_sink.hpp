#pragma once

#include "concurrent_queue.hpp"

#include <qarn/logging/sink.hpp>
#include <qarn/logging/sink_context.hpp>

#include <atomic>
#include <cstddef>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace qarn::logging::impl {

/// Limits of the asynchronous sink, in one place.
struct AsyncSinkLimits {
  /// Events queued at most; further events are dropped, counted and reported.
  static constexpr std::size_t maxQueuedEvents = std::size_t{1} << 20;
  /// Failed writes of referenced sinks reported one by one; later ones are only counted.
  static constexpr std::size_t maxReportedWriteFailures = 10;
};

/// Takes slow output off the logging threads: `write` queues a copy of the event and one worker
/// thread writes the queued events, in order, to the referenced sinks (children "sink" with
/// attribute "ref"). Stopping drains the queue; sinks still running at process exit are stopped
/// then. A failing referenced sink is reported and the worker goes on.
class AsyncSink final : public ISink {
public:
  explicit AsyncSink(SinkContext const& context);
  ~AsyncSink() override;

  /// Queues a copy; never waits for output. After the stop the event is dropped.
  void write(Event const& event) override;

  /// Drains the queue, joins the worker, reports leftovers and releases the referenced sinks.
  /// Later calls do nothing. Never throws.
  void stop() noexcept;

  std::string const& name() const { return name_; }

private:
  friend class AsyncSinkJoiner;

  void async_write();
  void deliver(Event const& event);
  void stopWorker() noexcept;

  std::string name_;
  concurrent_queue<Event> queue_{AsyncSinkLimits::maxQueuedEvents};
  std::vector<SinkInfo> sinks_;
  std::thread worker_;
  std::atomic<bool> worker_done_{false};
  std::atomic<bool> overflow_reported_{false};
  std::size_t failedWrites_ = 0;  // worker thread only, read after the join
  std::size_t undelivered_ = 0;   // events taken from the queue but lost when the worker failed
  std::mutex stopMutex_;
};

}  // namespace qarn::logging::impl
