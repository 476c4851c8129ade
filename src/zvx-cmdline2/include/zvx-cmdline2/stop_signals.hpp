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
/// anything starts a thread). A watcher thread takes them with sigtimedwait. Nothing runs in a
/// signal handler.
///
/// One decision settles what a signal means: until beginCommit() the first signal taken stops the
/// run (it is recorded and the stop action is called); from beginCommit() on a signal no longer
/// stops anything, the run's outputs being committed, and it is only recorded as a late one. The
/// decision and the signal's handling are made under one lock, so the two never disagree.
///
/// The destructor stops the watcher. With `restoreMaskAtEnd` it restores the mask (a signal still
/// pending then takes its default action); without it both signals stay blocked, so that a
/// signal in the last moments before the program ends never kills a program whose outcome is
/// settled (a blocked signal still pending when the process exits is discarded).
class StopSignals {
public:
  explicit StopSignals(bool restoreMaskAtEnd = true);
  ~StopSignals();
  StopSignals(StopSignals const&) = delete;
  StopSignals& operator=(StopSignals const&) = delete;

  /// Called on the watcher thread for each signal that stops the run from now on; an empty
  /// function removes it. Once this returns, an action removed is never called again.
  void setStopAction(std::function<void()> action);
  /// The decision point of the run's end: true when no stop signal was taken (one already sent
  /// to the process but not taken yet by the watcher is taken here and counts), and then every
  /// later signal is a late one; false when the run was stopped.
  bool beginCommit();
  /// Ends the watcher (idempotent; the destructor does it too), then takes the signals already
  /// sent and not taken yet, each as the watcher would have: once this returns, every signal sent
  /// before is accounted for in signalTaken() or lateSignal(), and later ones are not taken.
  void stopWatching();
  /// The first signal that stopped the run (SIGINT or SIGTERM), 0 while none did.
  int signalTaken() const { return signal_.load(); }
  /// The first signal taken after beginCommit(), 0 while none was.
  int lateSignal() const { return lateSignal_.load(); }
  /// The conventional exit status of a program ended by the signal taken: 128 + its number.
  int exitStatus() const { return 128 + signalTaken(); }
  /// "SIGINT" or "SIGTERM" (the number as text for any other).
  static char const* nameOf(int signal);

private:
  void watch();
  /// Records signal `taken` and, before the commit, stops the run. Called under actionMutex_.
  void handle(int taken);

  bool const restoreMaskAtEnd_;
  sigset_t previousMask_{};
  std::atomic<int> signal_{0};
  std::atomic<int> lateSignal_{0};
  std::atomic<bool> ending_{false};
  std::mutex actionMutex_;
  bool committing_ = false;
  std::function<void()> action_;
  std::thread watcher_;
};

}  // namespace qarn::zvx
