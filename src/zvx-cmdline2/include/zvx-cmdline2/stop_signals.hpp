#pragma once

#include <atomic>
#include <functional>
#include <mutex>
#include <thread>

#include <signal.h>

namespace qarn::zvx {

/// Takes SIGINT and SIGTERM for the whole program while the object lives, so that a stop ends the
/// run through the workflow's own cancellation instead of killing the process halfway through a
/// file operation.
///
/// The constructor blocks both signals in the calling thread; every thread started afterwards
/// inherits the mask, so none of them receives the signals either (construct the object before
/// anything starts a thread). A watcher thread takes them with sigtimedwait: it records the first
/// one and calls the stop action on every one. Nothing runs in a signal handler. The destructor
/// stops the watcher and restores the mask; a signal still pending then takes its default action.
class StopSignals {
public:
  StopSignals();
  ~StopSignals();
  StopSignals(StopSignals const&) = delete;
  StopSignals& operator=(StopSignals const&) = delete;

  /// Called on the watcher thread for each signal taken from now on; an empty function removes
  /// it. Once this returns, an action removed is never called again. `committed`, when given,
  /// tells whether the run's outputs are final already: the log line of a signal then says that
  /// it came after the results were committed instead of that the new outputs are discarded.
  void setStopAction(std::function<void()> action, std::function<bool()> committed = {});
  /// The first signal taken (SIGINT or SIGTERM), 0 while none was.
  int signalTaken() const { return signal_.load(); }
  /// The conventional exit status of a program ended by the signal taken: 128 + its number.
  int exitStatus() const { return 128 + signalTaken(); }
  /// "SIGINT" or "SIGTERM" (the number as text for any other).
  static char const* nameOf(int signal);

private:
  void watch();

  sigset_t previousMask_{};
  std::atomic<int> signal_{0};
  std::atomic<bool> ending_{false};
  std::mutex actionMutex_;
  std::function<void()> action_;
  std::function<bool()> committed_;
  std::thread watcher_;
};

}  // namespace qarn::zvx
