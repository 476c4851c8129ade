#pragma once

#include <zorvex/workflow/target_ms_data.hpp>

#include <qarn/logging/logger.hpp>

#include <chrono>
#include <mutex>
#include <optional>
#include <string>

namespace qarn::zvx {

/// The run's progress as the top-level workflow sees it: the last accepted fractions of the input
/// source, of the feature-finder sub-workflow and (in result-service mode) of the result-service
/// MS/MS sink, combined as 0.05, 0.9 and 0.05.
///
/// Reports are throttled over all children together: one is accepted at most every 0.1 s, except
/// a final 1.0, which is always accepted so that a finished child is never shown unfinished.
/// Times come from the steady clock. At most every 10 s an accepted report logs at INFO the
/// elapsed time and the progress as a share of the attainable maximum (0.95 in command-line mode,
/// where the sink contributes nothing); the first final report of the input source and of the
/// sub-workflow logs the end of that stage. Thread-safe.
class TopLevelProgress {
public:
  using Clock = std::chrono::steady_clock;

  static constexpr std::chrono::milliseconds minReportInterval{100};
  static constexpr std::chrono::seconds logInterval{10};

  TopLevelProgress(TargetMsData target, bool resultServiceMode);

  /// Starts timing a new run: the fractions go back to 0.0 and the throttles open.
  void startRun(Clock::time_point now = Clock::now());
  /// One report of a direct child; returns whether it was accepted. Names other than
  /// "InputInfoSource", the sub-workflow's and (result-service mode) "MsmsPelorinOutput" are
  /// accepted without storing anything.
  bool report(std::string const& name, double fraction, Clock::time_point now = Clock::now());
  /// 0.05 x input + 0.9 x sub-workflow + w x output (w 0.05 in result-service mode, else 0);
  /// not clamped.
  double get() const;
  /// The largest value `get` can reach: 0.95 in command-line mode, 1.0 in result-service mode.
  double attainableMaximum() const;

private:
  void logProgress(Clock::time_point now);

  qarn::logging::Logger logger_;
  std::string const workflowName_;
  bool const resultServiceMode_;
  mutable std::mutex mutex_;
  double inputProgress_ = 0.0;
  double workflowProgress_ = 0.0;
  double outputProgress_ = 0.0;
  bool inputDone_ = false;
  bool workflowDone_ = false;
  Clock::time_point runStart_;
  std::optional<Clock::time_point> lastAccepted_;
  std::optional<Clock::time_point> lastLogged_;
};

}  // namespace qarn::zvx
