#pragma once

#include <mavo/nodes/event_reporter.hpp>
#include <mavo/nodes/i_algorithm_callback.hpp>
#include <mavo/nodes/progress_reporter.hpp>

namespace qarn::mavo {

class Taggable;

/// The callback a body gets for one item. Progress and events go to the receivers it was made
/// with (the node's generic base); the item must outlive the callback.
class NodeAlgorithmCallback final : public IAlgorithmCallback, public ProgressReporter, public EventReporter {
public:
  /// A callback without item and without receivers.
  NodeAlgorithmCallback() = default;
  NodeAlgorithmCallback(IProgressReportReceiver* progressReceiver, IEventReceiver* eventReceiver, std::string const& name,
                        Taggable const& item);

  /// True when the task group of the flow-graph task running on the calling thread is cancelled.
  bool cancellationRequested() const override;
  /// Passes the fraction on unchanged; std::logic_error "NodeAlgorithmCallback::item not initialized." without item.
  void reportProgress(double fraction) const override;
  /// Hands the event to the event receiver, when there is one.
  void reportEvent(ProcessingEvent const& event) const override;

private:
  Taggable const* item_ = nullptr;
};

}  // namespace qarn::mavo
