#include <zvx-cmdline2/stop_signals.hpp>

#include <qarn/logging/logger.hpp>
#include <qarn/logging/logger_stream.hpp>

#include <cerrno>
#include <chrono>
#include <ctime>
#include <pthread.h>
#include <system_error>
#include <thread>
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

/// How long the watcher sleeps between two looks for a signal (and whether it should end).
constexpr long kPollNanoseconds = 10L * 1000L * 1000L;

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
  stopWatching();
  if (restoreMaskAtEnd_) pthread_sigmask(SIG_SETMASK, &previousMask_, nullptr);
}

void StopSignals::stopWatching() {
  ending_.store(true);
  if (watcher_.joinable()) watcher_.join();
  sigset_t const set = stopSignalSet();
  timespec const now{0, 0};
  std::lock_guard<std::mutex> lock(actionMutex_);
  for (int taken = sigtimedwait(&set, nullptr, &now); taken > 0; taken = sigtimedwait(&set, nullptr, &now)) handle(taken);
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
  timespec const now{0, 0};
  while (!ending_.load()) {
    {
      // A signal is taken, decided on, acted on and logged under the lock, so that the action
      // never reaches what its owner removed and no signal can be taken off the queue by the
      // watcher while beginCommit looks at the queue (it would then be missed by both).
      std::lock_guard<std::mutex> lock(actionMutex_);
      int const taken = sigtimedwait(&set, nullptr, &now);
      if (taken > 0) {
        handle(taken);
        continue;
      }
    }
    std::this_thread::sleep_for(std::chrono::nanoseconds(kPollNanoseconds));
  }
}

}  // namespace qarn::zvx
