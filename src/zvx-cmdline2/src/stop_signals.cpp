#include <zvx-cmdline2/stop_signals.hpp>

#include <qarn/logging/logger.hpp>
#include <qarn/logging/logger_stream.hpp>

#include <cerrno>
#include <ctime>
#include <pthread.h>
#include <system_error>
#include <utility>

namespace qarn::zvx {

namespace {

sigset_t stopSignalSet() {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGINT);
  sigaddset(&set, SIGTERM);
  return set;
}

/// How long the watcher waits for a signal before it looks whether it should end.
constexpr long kPollNanoseconds = 50L * 1000L * 1000L;

}  // namespace

StopSignals::StopSignals(bool restoreMaskAtEnd) : restoreMaskAtEnd_(restoreMaskAtEnd) {
  sigset_t const set = stopSignalSet();
  if (int const error = pthread_sigmask(SIG_BLOCK, &set, &previousMask_); error != 0) {
    throw std::system_error(error, std::generic_category(), "blocking SIGINT and SIGTERM");
  }
  try {
    watcher_ = std::thread([this] { watch(); });
  } catch (...) {
    pthread_sigmask(SIG_SETMASK, &previousMask_, nullptr);
    throw;
  }
}

StopSignals::~StopSignals() {
  ending_.store(true);
  watcher_.join();
  if (restoreMaskAtEnd_) pthread_sigmask(SIG_SETMASK, &previousMask_, nullptr);
}

void StopSignals::setStopAction(std::function<void()> action) {
  std::lock_guard<std::mutex> lock(actionMutex_);
  action_ = std::move(action);
}

bool StopSignals::beginCommit() {
  std::lock_guard<std::mutex> lock(actionMutex_);
  // A signal already sent counts although the watcher has not looked yet.
  sigset_t const set = stopSignalSet();
  timespec const now{0, 0};
  int const pending = sigtimedwait(&set, nullptr, &now);
  if (pending > 0) handle(pending);
  if (signal_.load() != 0) return false;
  committing_ = true;
  return true;
}

char const* StopSignals::nameOf(int signal) {
  switch (signal) {
    case SIGINT: return "SIGINT";
    case SIGTERM: return "SIGTERM";
    default: return "a signal";
  }
}

void StopSignals::handle(int taken) {
  auto logger = qarn::logging::Logger::getLogger("qarn.zvx.cmdline");
  if (committing_) {
    int expected = 0;
    lateSignal_.compare_exchange_strong(expected, taken);
    try {
      qarn::logging::LoggerStream(logger, qarn::logging::Level::WARN)
          << nameOf(taken) << " received after the commit of the results had begun: the commit completes and the run "
                              "keeps its new outputs";
    } catch (...) {
      // the log line is lost; the run goes on as decided
    }
    return;
  }
  int expected = 0;
  signal_.compare_exchange_strong(expected, taken);
  try {
    qarn::logging::LoggerStream(logger, qarn::logging::Level::WARN)
        << nameOf(taken) << " received: the run is stopped and its new outputs are discarded";
  } catch (...) {
    // the stop goes on without its log line
  }
  try {
    if (action_) action_();
  } catch (...) {
    // the signal stays recorded; the program ends the run by it when it looks next
  }
}

void StopSignals::watch() {
  sigset_t const set = stopSignalSet();
  timespec const timeout{0, kPollNanoseconds};
  while (!ending_.load()) {
    int const taken = sigtimedwait(&set, nullptr, &timeout);
    if (taken < 0) continue;  // EAGAIN: nothing came; EINTR
    // The decision, the action and the log line run under the lock, so that they never reach
    // what the action's owner removed and never disagree with beginCommit.
    std::lock_guard<std::mutex> lock(actionMutex_);
    handle(taken);
  }
}

}  // namespace qarn::zvx
