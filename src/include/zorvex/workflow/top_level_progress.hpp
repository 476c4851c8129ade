#pragma once

#include <zorvex/workflow/progress_heartbeat.hpp>
#include <zorvex/workflow/target_ms_data.hpp>

#include <qarn/logging/logger.hpp>

#include <chrono>
#include <functional>
#include <mutex>
#include <optional>
#include <string>

namespace qarn::zvx {

/// The run's progress as the top-level workflow sees it: the last accepted fractions of the input
/// source, of the feature-finder sub-workflow and (in result-service mode) of the result-service
/// MS/MS sink, combined as 0.05, 0.9 and 0.05.
///
/// Reports are throttled per child: a child's report is accepted at most every 0.1 s, except a
/// final 1.0, which is always accepted. Reports of other nodes (the output sinks report 1.0 after
/// every compound) are ignored and hold back nobody's reports. Times come from the steady clock.
///
/// What the user sees: on the logger "qarn.zvx.progress" (which the shipped logging
/// configuration sends to the console and to the log file), a line "Progress: <p> % after <t> s"
/// once every line interval of a run, where p is the progress as a share of the attainable
/// maximum (0.95 in command-line mode, where the sink contributes nothing) and never falls below
/// a value shown before; when the sub-workflow has finished all its items, one last line
/// "Progress: 100.0 % after <t> s; <sub-workflow> finished all its items." if the run was long
/// enough to show a line before (a short run shows none). Lines come from accepted reports and
/// from `tick`, which a heartbeat thread calls while the run executes, so a long stage without
/// reports still shows a line every interval. The stage records ("Stage done: ...") go to the
/// workflow's logger "qarn.zvx.TopLevelZvxWorkflow". Thread-safe.
class TopLevelProgress {
public:
  using Clock = std::chrono::steady_clock;

  static constexpr std::chrono::milliseconds minReportInterval{100};
  /// Default time between two progress lines.
  static constexpr double defaultLineIntervalSeconds = 10.0;
  /// The logger of the progress lines.
  static constexpr char const* progressLoggerName = "qarn.zvx.progress";

  TopLevelProgress(TargetMsData target, bool resultServiceMode);
  ~TopLevelProgress();
  TopLevelProgress(TopLevelProgress const&) = delete;
  TopLevelProgress& operator=(TopLevelProgress const&) = delete;

  /// Time between two progress lines, from the next run on.
  void setLineInterval(Clock::duration interval);

  /// Starts timing a new run: the fractions go back to 0.0, the throttles open, lines are shown.
  void startRun(Clock::time_point now = Clock::now());
  /// Starts a thread that calls `tick` regularly while `running` returns true (and until
  /// `endRun`): the run shows its lines even while no child reports.
  void startHeartbeat(std::function<bool()> running);
  /// The run has ended: no further line, the heartbeat stops.
  void endRun();

  /// One report of a direct child; returns whether it was accepted (stored). Names other than
  /// "InputInfoSource", the sub-workflow's and (result-service mode) "MsmsPelorinOutput" are
  /// ignored.
  bool report(std::string const& name, double fraction, Clock::time_point now = Clock::now());
  /// Shows a progress line when one is due.
  void tick(Clock::time_point now = Clock::now());

  /// 0.05 x input + 0.9 x sub-workflow + w x output (w 0.05 in result-service mode, else 0);
  /// not clamped.
  double get() const;
  /// The largest value `get` can reach: 0.95 in command-line mode, 1.0 in result-service mode.
  double attainableMaximum() const;

private:
  /// The last accepted fraction of one child and when it was accepted.
  struct Child {
    double fraction = 0.0;
    std::optional<Clock::time_point> lastAccepted;
    bool done = false;
  };

  double combined() const;
  /// The share of the attainable maximum to show: never below what was shown before.
  double shownShare();
  void lineIfDue(Clock::time_point now);
  double secondsSinceStart(Clock::time_point now) const;

  qarn::logging::Logger logger_;
  qarn::logging::Logger progressLogger_;
  std::string const workflowName_;
  bool const resultServiceMode_;
  mutable std::mutex mutex_;
  Child input_;
  Child workflow_;
  Child output_;
  Clock::duration lineInterval_;
  Clock::time_point runStart_;
  Clock::time_point lastLine_;
  bool showingLines_ = false;
  bool lineShown_ = false;
  double shown_ = 0.0;
  ProgressHeartbeat heartbeat_;
};

}  // namespace qarn::zvx
