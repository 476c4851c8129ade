#pragma once

#include <mavo/nodes/i_progress_report_receiver.hpp>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace qarn::mavo {
class Node;
class Taggable;
}  // namespace qarn::mavo

namespace qarn::zvx {

class ZvxProgressReporterImpl;

/// The progress receiver of the 3D feature-finder workflow. It turns its children's reports into
/// one two-phase fraction and passes it on to the owner's parent workflow: half the weighted
/// fractions of the MS path nodes for the reported item, plus half the share of MS/MS spectra
/// counted by the single MS/MS node (its item count over the number of MS/MS spectra; with no
/// MS/MS spectra at all that half counts as done). The total is capped at 1 (not a number counts
/// as 1), passed on at most once per 0.1 s and only when it exceeds the last one passed on by
/// more than 0.01, except the total of 1, which is passed on once whenever it comes, so the parent
/// always sees the end; the fraction passed on never falls, also under concurrent reports.
class ZvxProgressReporter : public qarn::mavo::IProgressReportReceiver {
public:
  using NumberFunction = std::function<std::uint64_t(qarn::mavo::Taggable const&)>;
  using Clock = std::function<std::chrono::steady_clock::time_point()>;

  /// Follows `node`'s name and parent, and checks before every run of `node` that both number
  /// functions are set.
  ZvxProgressReporter(qarn::mavo::Node& node, std::string const& name);
  ZvxProgressReporter(ZvxProgressReporter const&) = delete;
  ZvxProgressReporter& operator=(ZvxProgressReporter const&) = delete;
  virtual ~ZvxProgressReporter();

  void setProgressNumberFunctionMs(NumberFunction numberFunction);
  void setProgressNumberFunctionMsms(NumberFunction numberFunction);
  /// Registers a node of the MS path (it must be a ProgressReporter); a second node of the same
  /// name keeps the first entry and its weight.
  void addProgressNodeMs(qarn::mavo::Node& node, double weight);
  /// Registers the one node whose item numbers count the processed MS/MS spectra.
  void setProgressNodeMsms(qarn::mavo::Node& node);
  void setNumberMsmsSpectra(std::uint64_t count);
  std::uint64_t getNumberMsmsSpectra() const;

  /// The clock of the time throttle: the steady clock unless replaced (tests), so a change of the
  /// wall-clock time cannot hold back or burst reports. Replacing it restarts the throttle at the
  /// new clock's present time, as construction does.
  void setClock(Clock clock);

  void processProgressReport(std::string const& nodeName, qarn::mavo::Taggable const& item, double fraction) override;

private:
  std::unique_ptr<ZvxProgressReporterImpl> impl_;
};

}  // namespace qarn::zvx
