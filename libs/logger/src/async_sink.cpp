#include "async_sink.hpp"

#include "async_sink_joiner.hpp"
#include "sys_helpers.hpp"

#include <qarn/logging/status.hpp>

#include <boost/throw_exception.hpp>

#include <stdexcept>
#include <system_error>

namespace qarn::logging::impl {

AsyncSink::AsyncSink(SinkContext const& context) {
  log_conf const& element = context.element();
  name_ = element.get<std::string>("<xmlattr>.name");
  bool referenced = false;
  for (auto const& child : element) {
    if (child.first != "sink") continue;
    referenced = true;
    auto ref = child.second.get<std::string>("<xmlattr>.ref");
    if (ref == name_)
      BOOST_THROW_EXCEPTION(std::runtime_error("Invalid self-reference within <sink> reference of sink '" + name_ + "'"));
    SinkInfo info = context.get_sink_info(ref);
    if (info.sink) sinks_.push_back(std::move(info));
  }
  if (!referenced) BOOST_THROW_EXCEPTION(std::runtime_error("No <sink> reference within sink '" + name_ + "' element"));
  worker_ = std::thread(&AsyncSink::async_write, this);
  AsyncSinkJoiner::instance().add(this);
}

AsyncSink::~AsyncSink() {
  stop();
  sinks_.clear();
  if (worker_.joinable()) worker_.detach();
}

void AsyncSink::write(Event const& event) {
  if (!queue_.push(event) && queue_.size() >= AsyncSinkLimits::maxQueuedEvents &&
      !overflow_reported_.exchange(true)) {
    QARN_LOG_STATUS_FMT(Status::ERROR, "AsyncSink '%s': queue full (%zu events), further events are dropped\n",
                        name_.c_str(), AsyncSinkLimits::maxQueuedEvents);
  }
}

void AsyncSink::deliver(Event const& event) {
  for (auto const& info : sinks_) {
    if (event.level < info.level) continue;
    try {
      info.sink->write(event);
    } catch (...) {
      // The worker keeps writing: one failing line must not silence the sink for good.
      if (++failedWrites_ <= AsyncSinkLimits::maxReportedWriteFailures)
        QARN_LOG_ACTIVE_EXCEPTION_FMT("[tid=%llu] Worker thread write failure\n",
                                      static_cast<unsigned long long>(sysdep::currentThreadIdBits()));
    }
  }
}

void AsyncSink::async_write() {
  std::deque<Event> batch;
  try {
    while (queue_.wait_take_all(batch)) {
      for (; !batch.empty(); batch.pop_front()) deliver(batch.front());
    }
  } catch (...) {
    undelivered_ = batch.size();
    QARN_LOG_ACTIVE_EXCEPTION_FMT("[tid=%llu] Worker thread exception\n",
                                  static_cast<unsigned long long>(sysdep::currentThreadIdBits()));
  }
  worker_done_ = true;
}

void AsyncSink::stop() noexcept {
  AsyncSinkJoiner::instance().remove(this);
  stopWorker();
}

void AsyncSink::stopWorker() noexcept {
  std::lock_guard<std::mutex> lock(stopMutex_);
  if (!worker_.joinable()) return;
  std::size_t remaining = 0;
  try {
    queue_.request_stop();
    if (worker_.get_id() == std::this_thread::get_id())
      throw std::system_error(std::make_error_code(std::errc::resource_deadlock_would_occur),
                              "AsyncSink worker trying to join itself");
    worker_.join();
    if (worker_done_) remaining = queue_.size() + undelivered_;
  } catch (...) {
    QARN_LOG_ACTIVE_EXCEPTION("AsyncSink::stop: Caught exception!\n");
    return;
  }
  if (!worker_done_) {
    QARN_LOG_STATUS(Status::WARN, "Irregular worker thread join, some logging events might got lost!\n");
    remaining = queue_.size() + undelivered_;
  }
  if (remaining != 0) QARN_LOG_STATUS_FMT(Status::ERROR, "There are %lu remaining events\n", static_cast<unsigned long>(remaining));
  if (std::size_t full = queue_.dropped_full(); full != 0)
    QARN_LOG_STATUS_FMT(Status::ERROR, "There were %lu events dropped on a full queue\n", static_cast<unsigned long>(full));
  if (failedWrites_ > AsyncSinkLimits::maxReportedWriteFailures)
    QARN_LOG_STATUS_FMT(Status::ERROR, "There were %lu failed writes to referenced sinks\n",
                        static_cast<unsigned long>(failedWrites_));
  sinks_.clear();
}

}  // namespace qarn::logging::impl
