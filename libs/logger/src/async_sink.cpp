#include "async_sink.hpp"

#include "async_sink_joiner.hpp"
#include "sys_helpers.hpp"

#include <qarn/logging/status.hpp>

#include <boost/throw_exception.hpp>

#include <deque>
#include <stdexcept>
#include <system_error>

namespace qarn::logging::impl {

/// What the worker thread uses; shared by the sink and the thread.
struct AsyncSink::State {
  explicit State(std::string sinkName) : name(std::move(sinkName)) {}

  void run() {
    std::deque<Event> batch;
    try {
      while (queue.wait_take_all(batch)) {
        for (; !batch.empty(); batch.pop_front()) deliver(batch.front());
      }
    } catch (...) {
      undelivered = batch.size();
      QARN_LOG_ACTIVE_EXCEPTION_FMT("[tid=%llu] Worker thread exception\n",
                                    static_cast<unsigned long long>(sysdep::currentThreadIdBits()));
    }
    done = true;
  }

  void deliver(Event const& event) {
    for (auto const& info : sinks) {
      if (event.level < info.level) continue;
      try {
        info.sink->write(event);
      } catch (...) {
        // The worker keeps writing: one failing line must not silence the sink for good.
        if (++failedWrites <= AsyncSinkLimits::maxReportedWriteFailures)
          QARN_LOG_ACTIVE_EXCEPTION_FMT("[tid=%llu] Worker thread write failure\n",
                                        static_cast<unsigned long long>(sysdep::currentThreadIdBits()));
      }
    }
  }

  std::string const name;
  concurrent_queue<Event> queue{AsyncSinkLimits::maxQueuedEvents};
  std::vector<SinkInfo> sinks;
  std::atomic<bool> done{false};
  std::atomic<bool> overflowReported{false};
  std::size_t failedWrites = 0;  // worker thread only, read after the join
  std::size_t undelivered = 0;   // events taken from the queue but lost when the worker failed
};

AsyncSink::AsyncSink(SinkContext const& context) {
  log_conf const& element = context.element();
  name_ = element.get<std::string>("<xmlattr>.name");
  state_ = std::make_shared<State>(name_);
  bool referenced = false;
  for (auto const& child : element) {
    if (child.first != "sink") continue;
    referenced = true;
    auto ref = child.second.get<std::string>("<xmlattr>.ref");
    if (ref == name_)
      BOOST_THROW_EXCEPTION(std::runtime_error("Invalid self-reference within <sink> reference of sink '" + name_ + "'"));
    SinkInfo info = context.get_sink_info(ref);
    if (info.sink) state_->sinks.push_back(std::move(info));
  }
  if (!referenced) BOOST_THROW_EXCEPTION(std::runtime_error("No <sink> reference within sink '" + name_ + "' element"));
  worker_ = std::thread([state = state_] { state->run(); });
  AsyncSinkJoiner::instance().add(this);
}

AsyncSink::~AsyncSink() {
  stop();
  // The worker could not be joined (only on its own thread): it ends on the state it shares.
  if (worker_.joinable()) worker_.detach();
  if (std::size_t late = state_->queue.dropped_after_stop(); late != 0)
    QARN_LOG_STATUS_FMT(Status::ERROR, "There were %lu events dropped after the stop\n", static_cast<unsigned long>(late));
}

void AsyncSink::write(Event const& event) {
  if (!state_->queue.push(event) && state_->queue.size() >= AsyncSinkLimits::maxQueuedEvents &&
      !state_->overflowReported.exchange(true)) {
    QARN_LOG_STATUS_FMT(Status::ERROR, "AsyncSink '%s': queue full (%zu events), further events are dropped\n",
                        name_.c_str(), AsyncSinkLimits::maxQueuedEvents);
  }
}

void AsyncSink::stop() noexcept {
  AsyncSinkJoiner::instance().remove(this);
  stopWorker();
}

void AsyncSink::stopWorker() noexcept {
  std::lock_guard<std::mutex> lock(stopMutex_);
  if (!worker_.joinable()) return;
  State& state = *state_;
  std::size_t remaining = 0;
  try {
    state.queue.request_stop();
    if (worker_.get_id() == std::this_thread::get_id())
      throw std::system_error(std::make_error_code(std::errc::resource_deadlock_would_occur),
                              "AsyncSink worker trying to join itself");
    worker_.join();
    if (state.done) remaining = state.queue.size() + state.undelivered;
  } catch (...) {
    QARN_LOG_ACTIVE_EXCEPTION("AsyncSink::stop: Caught exception!\n");
    return;
  }
  if (!state.done) {
    QARN_LOG_STATUS(Status::WARN, "Irregular worker thread join, some logging events might got lost!\n");
    remaining = state.queue.size() + state.undelivered;
  }
  if (remaining != 0) QARN_LOG_STATUS_FMT(Status::ERROR, "There are %lu remaining events\n", static_cast<unsigned long>(remaining));
  if (std::size_t full = state.queue.dropped_full(); full != 0)
    QARN_LOG_STATUS_FMT(Status::ERROR, "There were %lu events dropped on a full queue\n", static_cast<unsigned long>(full));
  if (state.failedWrites > AsyncSinkLimits::maxReportedWriteFailures)
    QARN_LOG_STATUS_FMT(Status::ERROR, "There were %lu failed writes to referenced sinks\n",
                        static_cast<unsigned long>(state.failedWrites));
  state.sinks.clear();
}

}  // namespace qarn::logging::impl
