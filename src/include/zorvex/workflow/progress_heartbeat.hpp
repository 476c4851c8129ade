#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

namespace qarn::zvx {

/// A thread that calls a function at a fixed period until it is stopped or the function returns
/// false. Stopping wakes the thread at once and waits for it; destruction stops it.
class ProgressHeartbeat {
public:
  ProgressHeartbeat() = default;
  ~ProgressHeartbeat();
  ProgressHeartbeat(ProgressHeartbeat const&) = delete;
  ProgressHeartbeat& operator=(ProgressHeartbeat const&) = delete;

  /// Stops a running beat, then calls `beat` every `period` (the first call after one period) on
  /// a new thread. `beat` must not call `start` or `stop`.
  void start(std::chrono::steady_clock::duration period, std::function<bool()> beat);
  /// Ends the beat; no call of `beat` runs or follows once this returns. Harmless when the beat
  /// does not run or stopped by itself.
  void stop();

private:
  std::mutex mutex_;
  std::condition_variable wake_;
  bool stopping_ = false;
  std::thread thread_;
};

}  // namespace qarn::zvx
