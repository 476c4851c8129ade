#pragma once

#include <mavo/nodes/i_progress_report_receiver.hpp>
#include <mavo/nodes/progress_reporter.hpp>

#include <qarn/logging/logger.hpp>

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>

namespace qarn::mavo {

class Node;
class Taggable;
class AveragingProgressReporterImpl;

/// The progress receiver a workflow carries for its children. It keeps, per item number, the
/// last fraction each registered child reported, and passes on to its own receiver (the parent
/// workflow, when that takes reports) the sum of fraction x node weight x group weight, capped
/// at 1, at most once per 0.1 s. With a single registered child its reports pass unchanged.
///
/// When every registered child has reported 1.0 for an item, the item's total is passed on at
/// once, whatever the throttle, and the item's fractions are released; later reports on that
/// item in the same run are ignored, so its total never falls back. Fractions of items that
/// never completed are released when the owner prepares its next run.
class AveragingProgressReporter : public IProgressReportReceiver, public ProgressReporter {
public:
  using NumberFunction = std::function<std::size_t(Taggable const&)>;
  using Clock = std::function<std::chrono::steady_clock::time_point()>;

  /// Follows `owner`'s name and parent, and checks before every run of `owner` that more than
  /// one registered node comes with a number function.
  AveragingProgressReporter(Node& owner, qarn::logging::Logger const& logger, std::string const& name);
  AveragingProgressReporter(AveragingProgressReporter const&) = delete;
  AveragingProgressReporter& operator=(AveragingProgressReporter const&) = delete;
  virtual ~AveragingProgressReporter();

  /// Registers a child (which must be a ProgressReporter) in an existing group; a second node
  /// of the same name is ignored.
  void addProgressNode(Node& node, double weight, std::string const& group);
  void addProgressNode(Node& node, double weight);
  /// Adds a weighted group; the first one added replaces the default group "0".
  void addProgressGroup(std::string const& name, double weight);
  void setProgressGroupWeight(std::string const& name, double weight);
  void setProgressNumberFunction(NumberFunction numberFunction);
  /// The clock of the throttle; the steady clock unless replaced (tests), so a change of the
  /// wall-clock time cannot hold back or burst progress reports.
  void setClock(Clock clock);

  void processProgressReport(std::string const& sender, Taggable const& item, double fraction) override;

  /// Items for which some fraction is stored now.
  std::size_t getNumTrackedItems() const;

private:
  std::unique_ptr<AveragingProgressReporterImpl> impl_;
};

}  // namespace qarn::mavo
