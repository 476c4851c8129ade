#include <zorvex/workflow/progress_heartbeat.hpp>

#include <utility>

namespace qarn::zvx {

ProgressHeartbeat::~ProgressHeartbeat() { stop(); }

void ProgressHeartbeat::start(std::chrono::steady_clock::duration period, std::function<bool()> beat) {
  stop();
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = false;
  }
  thread_ = std::thread([this, period, beat = std::move(beat)] {
    std::unique_lock<std::mutex> lock(mutex_);
    auto next = std::chrono::steady_clock::now() + period;
    while (!wake_.wait_until(lock, next, [this] { return stopping_; })) {
      // The beat runs without the lock, so that `stop` is never held up by it; `stop` joins.
      lock.unlock();
      bool const goOn = beat();
      lock.lock();
      if (!goOn) return;
      next += period;
      auto const now = std::chrono::steady_clock::now();
      if (next < now) next = now + period;  // a slow beat does not make the next ones burst
    }
  });
}

void ProgressHeartbeat::stop() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  if (thread_.joinable() && thread_.get_id() != std::this_thread::get_id()) thread_.join();
}

}  // namespace qarn::zvx
