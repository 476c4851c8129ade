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

StopSignals::StopSignals() {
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
  pthread_sigmask(SIG_SETMASK, &previousMask_, nullptr);
}

void StopSignals::setStopAction(std::function<void()> action, std::function<bool()> committed) {
  std::lock_guard<std::mutex> lock(actionMutex_);
  action_ = std::move(action);
  committed_ = std::move(committed);
}

char const* StopSignals::nameOf(int signal) {
  switch (signal) {
    case SIGINT: return "SIGINT";
    case SIGTERM: return "SIGTERM";
    default: return "a signal";
  }
}

void StopSignals::watch() {
  sigset_t const set = stopSignalSet();
  timespec const timeout{0, kPollNanoseconds};
  while (!ending_.load()) {
    int const taken = sigtimedwait(&set, nullptr, &timeout);
    if (taken < 0) continue;  // EAGAIN: nothing came; EINTR
    int expected = 0;
    signal_.compare_exchange_strong(expected, taken);
    // The action and the question run under the lock, so that they never reach what their owner
    // removed.
    std::lock_guard<std::mutex> lock(actionMutex_);
    try {
      bool const late = committed_ && committed_();
      auto logger = qarn::logging::Logger::getLogger("qarn.zvx.cmdline");
      qarn::logging::LoggerStream(logger, qarn::logging::Level::WARN)
          << nameOf(taken)
          << (late ? " received after the results were committed: the run completes and keeps its new outputs"
                   : " received: the run is stopped and its new outputs are discarded");
    } catch (...) {
      // the stop goes on without its log line
    }
    try {
      if (action_) action_();
    } catch (...) {
      // the signal stays recorded; the program ends the run by it when it looks next
    }
  }
}

}  // namespace qarn::zvx
