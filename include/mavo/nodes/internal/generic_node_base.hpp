#pragma once

#include <mavo/nodes/event_policy.hpp>
#include <mavo/nodes/event_reporter.hpp>
#include <mavo/nodes/i_event_producer.hpp>
#include <mavo/nodes/i_event_receiver.hpp>
#include <mavo/nodes/i_progress_report_receiver.hpp>
#include <mavo/nodes/internal/node_algorithm_callback.hpp>
#include <mavo/nodes/progress_reporter.hpp>

#include <memory>
#include <set>
#include <string>

namespace qarn::mavo {

class ITopLevelWorkflow;
class Node;
class ProcessingEvent;
class WorkflowItemBase;
class GenericNodeBaseInternals;

/// The event and progress part of every node that runs a body on items: the events the body
/// class declares and their policies, the logging and upward routing of events, progress
/// forwarding and the per-item callback. Built with the node it serves and living as long.
///
/// Reaction contract for node templates, after catching a ProcessingEvent from a body:
///   Continue       - carry on as if the body had returned (progress 1.0, time, output);
///   AbortWorkflow  - the run is cancelled, then as SuppressOutput;
///   SuppressOutput - nothing leaves the node for that item.
/// `reactToEvent` does the sending and cancelling and tells whether the item goes on.
class GenericNodeBase : public IProgressReportReceiver,
                        public ProgressReporter,
                        public IEventReceiver,
                        public EventReporter,
                        public IEventProducer {
public:
  GenericNodeBase(ITopLevelWorkflow& topLevelWorkflow, Node& node);
  GenericNodeBase(GenericNodeBase const&) = delete;
  GenericNodeBase& operator=(GenericNodeBase const&) = delete;
  virtual ~GenericNodeBase();

  /// Forwards a report of one of this node's callbacks upwards under the node's own name.
  void processProgressReport(std::string const& sender, Taggable const& item, double fraction) override;
  std::set<std::string> getEventList() const override;
  bool eventExists(std::string const& name) const override;
  /// The policy set for the name, AbortWorkflow when none is set.
  EventPolicy getEventPolicy(std::string const& name) const override;
  /// An event reported without throwing: sent up; AbortWorkflow cancels the run.
  void processEvent(ProcessingEvent const& event) override;

  /// The declared events, filled once from the body class while the node is built.
  std::set<std::string>& getEventListRef();
  /// Sets the policy of a declared event; name + ": not listed by getEventList()." otherwise.
  void setEventPolicy(std::string const& name, EventPolicy policy);
  void throwIfEventDoesntExist(std::string const& name) const;

  /// Logs the event, sends it to the parent workflow (abort flag set for AbortWorkflow) and
  /// returns the policy the node must follow. Does not cancel.
  EventPolicy sendEventUpstream(ProcessingEvent const& event) const;
  /// sendEventUpstream, cancellation for AbortWorkflow; true when the item goes on (Continue).
  /// std::logic_error "Unsupported policy." for a value other than the three policies.
  bool reactToEvent(ProcessingEvent const& event) const;

  /// Reports the fraction 1.0 for the item, when the node has a progress receiver.
  void progressComplete(Taggable const& item) const;
  /// A new callback for the item; std::logic_error "Cannot get algorithm callback: item has no id" without id.
  std::unique_ptr<NodeAlgorithmCallback> createCallback(WorkflowItemBase const& item) const;

private:
  std::unique_ptr<GenericNodeBaseInternals> internals_;
};

}  // namespace qarn::mavo
