#pragma once

#include "concurrent_queue.hpp"

#include <qarn/logging/sink.hpp>
#include <qarn/logging/sink_context.hpp>

#include <atomic>
#include <cstddef>
#include <memory>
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
///
/// The queue, the referenced sinks and the counters live in a state that the worker thread
/// owns together with the sink: a worker that could not be joined (the sink destroyed on its
/// own worker thread) finishes on that state, never on a destroyed sink.
class AsyncSink final : public ISink {
public:
  explicit AsyncSink(SinkContext const& context);
  /// Stops the sink if that has not happened yet, then reports the events written after the stop.
  ~AsyncSink() override;

  /// Queues a copy; never waits for output. After the stop the event is dropped and counted.
  void write(Event const& event) override;

  /// Drains the queue, joins the worker, reports leftovers and releases the referenced sinks.
  /// Later calls do nothing. Never throws.
  void stop() noexcept;

  std::string const& name() const { return name_; }

private:
  friend class AsyncSinkJoiner;
  struct State;

  void stopWorker() noexcept;

  std::string name_;
  std::shared_ptr<State> state_;
  std::thread worker_;
  std::mutex stopMutex_;
};

}  // namespace qarn::logging::impl
