#include <zorvex/workflow/top_level_progress.hpp>

#include <zorvex/workflow/top_level_parameters.hpp>

#include <qarn/logging/logger_stream.hpp>

#include <iomanip>
#include <sstream>

namespace qarn::zvx {

using qarn::logging::Level;
using qarn::logging::LoggerStream;

TopLevelProgress::TopLevelProgress(TargetMsData target, bool resultServiceMode)
    : logger_(qarn::logging::Logger::getLogger("qarn.zvx.TopLevelZvxWorkflow")),
      workflowName_(TopLevelParameters::childName(target)),
      resultServiceMode_(resultServiceMode),
      runStart_(Clock::now()),
      lastLogged_(runStart_) {}

void TopLevelProgress::startRun(Clock::time_point now) {
  std::lock_guard<std::mutex> lock(mutex_);
  inputProgress_ = workflowProgress_ = outputProgress_ = 0.0;
  inputDone_ = workflowDone_ = false;
  runStart_ = now;
  lastAccepted_.reset();
  lastLogged_ = now;
}

bool TopLevelProgress::report(std::string const& name, double fraction, Clock::time_point now) {
  std::lock_guard<std::mutex> lock(mutex_);
  // A final report is never dropped: a finished child must not stay shown as unfinished.
  bool const final = fraction >= 1.0;
  if (!final && lastAccepted_ && now - *lastAccepted_ <= minReportInterval) return false;
  if (logger_.isEnabled(Level::TRACE)) {
    LoggerStream(logger_, Level::TRACE) << "processProgressReport: Progress report by '" << name << "', fraction " << fraction;
  }
  if (name == "InputInfoSource") {
    inputProgress_ = fraction;
    if (final && !inputDone_) {
      inputDone_ = true;
      LoggerStream(logger_, Level::INFO) << "Stage done: acquisition described; " << workflowName_ << " running.";
    }
  } else if (name == workflowName_) {
    workflowProgress_ = fraction;
    if (final && !workflowDone_) {
      workflowDone_ = true;
      LoggerStream(logger_, Level::INFO) << "Stage done: " << workflowName_ << " finished all its items.";
    }
  } else if (resultServiceMode_ && name == "MsmsPelorinOutput") {
    outputProgress_ = fraction;
  }
  lastAccepted_ = now;
  if (!lastLogged_ || now - *lastLogged_ >= logInterval) logProgress(now);
  return true;
}

void TopLevelProgress::logProgress(Clock::time_point now) {
  lastLogged_ = now;
  double const progress = 0.05 * inputProgress_ + 0.9 * workflowProgress_ + (resultServiceMode_ ? 0.05 : 0.0) * outputProgress_;
  double const share = progress / attainableMaximum();
  double const seconds = std::chrono::duration<double>(now - runStart_).count();
  std::ostringstream text;
  text << "Progress: " << std::fixed << std::setprecision(1) << 100.0 * share << " % after " << seconds << " s";
  LoggerStream(logger_, Level::INFO) << text.str();
}

double TopLevelProgress::get() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return 0.05 * inputProgress_ + 0.9 * workflowProgress_ + (resultServiceMode_ ? 0.05 : 0.0) * outputProgress_;
}

double TopLevelProgress::attainableMaximum() const { return resultServiceMode_ ? 1.0 : 0.95; }

}  // namespace qarn::zvx
