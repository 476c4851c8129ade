/*
 * Merges the progress of the input, the finder and, in result-service mode, the MS/MS output into
 * one weighted share and logs it at intervals. Child reports and a heartbeat thread both lead to
 * the same due check under one mutex, so lines appear even while no child reports. A run calls
 * startRun, startHeartbeat and endRun in that order. The heartbeat must be stopped without holding
 * the mutex, since stopping joins a thread that may be waiting for it.
 */
#include <zorvex/workflow/top_level_progress.hpp>

#include <zorvex/workflow/top_level_parameters.hpp>

#include <qarn/logging/logger_stream.hpp>

#include <algorithm>
#include <iomanip>
#include <sstream>
#include <utility>

namespace qarn::zvx {

using qarn::logging::Level;
using qarn::logging::LoggerStream;

namespace {

std::chrono::steady_clock::duration toDuration(double seconds) {
  return std::chrono::duration_cast<std::chrono::steady_clock::duration>(std::chrono::duration<double>(seconds));
}

/// The heartbeat looks a few times per line interval, but at least once a second and at most
/// every 10 ms.
std::chrono::steady_clock::duration heartbeatPeriod(std::chrono::steady_clock::duration lineInterval) {
  using namespace std::chrono_literals;
  // With a 10 s interval the quarter is 2.5 s and is cut to 1 s; with 0.02 s it is 5 ms and is
  // raised to 10 ms.
  std::chrono::steady_clock::duration const quarter = lineInterval / 4;
  return std::clamp<std::chrono::steady_clock::duration>(quarter, 10ms, 1s);
}

}  // namespace

TopLevelProgress::TopLevelProgress(TargetMsData target, bool resultServiceMode)
    : logger_(qarn::logging::Logger::getLogger("qarn.zvx.TopLevelZvxWorkflow")),
      progressLogger_(qarn::logging::Logger::getLogger(progressLoggerName)),
      workflowName_(TopLevelParameters::childName(target)),
      resultServiceMode_(resultServiceMode),
      lineInterval_(toDuration(defaultLineIntervalSeconds)),
      runStart_(Clock::now()),
      lastLine_(runStart_) {}

// The beat uses this object's members, so its thread has to end before they are destroyed.
TopLevelProgress::~TopLevelProgress() { heartbeat_.stop(); }

// The next due check uses the new interval, but a heartbeat already running keeps the period it
// was started with.
void TopLevelProgress::setLineInterval(Clock::duration interval) {
  std::lock_guard<std::mutex> lock(mutex_);
  lineInterval_ = interval;
}

void TopLevelProgress::startRun(Clock::time_point now) {
  heartbeat_.stop();
  std::lock_guard<std::mutex> lock(mutex_);
  input_ = workflow_ = output_ = Child();
  // Counting from the start of the run puts the first line a full interval later.
  runStart_ = lastLine_ = now;
  showingLines_ = true;
  lineShown_ = false;
  shown_ = 0.0;
}

void TopLevelProgress::startHeartbeat(std::function<bool()> running) {
  Clock::duration interval;
  {
    // The interval is copied so that the mutex is free again before the heartbeat starts, which
    // first joins any earlier thread.
    std::lock_guard<std::mutex> lock(mutex_);
    interval = lineInterval_;
  }
  heartbeat_.start(heartbeatPeriod(interval), [this, running = std::move(running)] {
    if (!running()) return false;
    tick(Clock::now());
    return true;
  });
}

void TopLevelProgress::endRun() {
  {
    // Cleared before the join, so a beat still waiting for the mutex prints nothing more.
    std::lock_guard<std::mutex> lock(mutex_);
    showingLines_ = false;
  }
  heartbeat_.stop();
}

// Returns true only for a report that was stored; unknown senders and reports held back give
// false.
bool TopLevelProgress::report(std::string const& name, double fraction, Clock::time_point now) {
  std::lock_guard<std::mutex> lock(mutex_);
  Child* child = nullptr;
  if (name == "InputInfoSource") {
    child = &input_;
  } else if (name == workflowName_) {
    child = &workflow_;
  } else if (resultServiceMode_ && name == "MsmsPelorinOutput") {
    child = &output_;
  } else {
    return false;
  }
  // Each child has its own window: a child that reports often (or completes many items) holds
  // back only its own reports. A final report is never dropped.
  bool const final = fraction >= 1.0;
  // A dropped report changes neither fraction nor time. One arriving exactly minReportInterval
  // after the last accepted report is still dropped.
  if (!final && child->lastAccepted && now - *child->lastAccepted <= minReportInterval) return false;
  if (logger_.isEnabled(Level::TRACE)) {
    LoggerStream(logger_, Level::TRACE) << "processProgressReport: Progress report by '" << name << "', fraction " << fraction;
  }
  child->fraction = fraction;
  child->lastAccepted = now;
  // The done flag stays set until the next startRun, so a repeated final report does not announce
  // the stage twice.
  bool const newlyDone = final && !child->done;
  if (final) child->done = true;

  if (newlyDone && child == &input_) {
    LoggerStream(logger_, Level::INFO) << "Stage done: acquisition described; " << workflowName_ << " running.";
  }
  if (newlyDone && child == &workflow_) {
    LoggerStream(logger_, Level::INFO) << "Stage done: " << workflowName_ << " finished all its items.";
    // The last line of a run that showed lines; a short run shows none at all.
    if (showingLines_ && lineShown_) {
      std::ostringstream text;
      text << "Progress: " << std::fixed << std::setprecision(1) << 100.0 * shownShare() << " % after "
           << secondsSinceStart(now) << " s; " << workflowName_ << " finished all its items.";
      LoggerStream(progressLogger_, Level::INFO) << text.str();
    }
    // Cleared even if no line was shown, so a later tick cannot print after the finder is done.
    showingLines_ = false;
    return true;
  }
  lineIfDue(now);
  return true;
}

void TopLevelProgress::tick(Clock::time_point now) {
  std::lock_guard<std::mutex> lock(mutex_);
  lineIfDue(now);
}

// The caller holds mutex_, and std::mutex is not recursive, so it must not be locked here again.
void TopLevelProgress::lineIfDue(Clock::time_point now) {
  if (!showingLines_ || now - lastLine_ < lineInterval_) return;
  lastLine_ = now;
  lineShown_ = true;
  std::ostringstream text;
  text << "Progress: " << std::fixed << std::setprecision(1) << 100.0 * shownShare() << " % after "
       << secondsSinceStart(now) << " s";
  LoggerStream(progressLogger_, Level::INFO) << text.str();
}

double TopLevelProgress::shownShare() {
  // Without the result service, input 1.0 and finder 0.5 combine to 0.5, shown as 0.5 / 0.95 or
  // 52.6 %. The outer max keeps the percentage from falling when a child reports less than before.
  shown_ = std::max(shown_, std::min(combined() / attainableMaximum(), 1.0));
  return shown_;
}

double TopLevelProgress::secondsSinceStart(Clock::time_point now) const {
  return std::chrono::duration<double>(now - runStart_).count();
}

double TopLevelProgress::combined() const {
  return 0.05 * input_.fraction + 0.9 * workflow_.fraction + (resultServiceMode_ ? 0.05 : 0.0) * output_.fraction;
}

// This is the unscaled sum: without the result service it stands at 0.95 when input and finder are
// both at 1.0.
double TopLevelProgress::get() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return combined();
}

double TopLevelProgress::attainableMaximum() const { return resultServiceMode_ ? 1.0 : 0.95; }

}  // namespace qarn::zvx
