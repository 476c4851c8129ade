/*
 * Connects an algorithm's events and progress reports to the workflow tree. Callbacks registered
 * on the node keep the receivers and reporter names in step with its parent and name. An event
 * goes through reactToEvent, which hands it to the parent workflow by sendEventUpstream and then
 * turns the policy into a yes or no for the caller. The declared event names and the policies set
 * for them live in the internals object.
 */
#include <mavo/nodes/internal/generic_node_base.hpp>

#include <mavo/datatypes/workflow_item.hpp>
#include <mavo/nodes/core_event.hpp>
#include <mavo/nodes/i_top_level_workflow.hpp>
#include <mavo/nodes/node.hpp>
#include <mavo/nodes/processing_event.hpp>
#include <mavo/nodes/workflow.hpp>

#include <qarn/diag/throw.hpp>
#include <qarn/logging/logger.hpp>

#include <map>
#include <stdexcept>

namespace qarn::mavo {

using qarn::logging::Level;
using qarn::logging::LoggerStream;

// Holds plain references to the node and the top-level workflow, so both must outlive it.
class GenericNodeBaseInternals {
public:
  GenericNodeBaseInternals(ITopLevelWorkflow& topLevel, Node& servedNode)
      : node(servedNode), logger(topLevel.getLogger()), topLevelWorkflow(topLevel) {}

  Node& node;
  std::set<std::string> declaredEvents;
  // Holds only policies that were set explicitly; getEventPolicy answers AbortWorkflow for a name
  // missing here.
  std::map<std::string, EventPolicy> policies;
  mutable qarn::logging::Logger logger;
  ITopLevelWorkflow& topLevelWorkflow;
};

GenericNodeBase::GenericNodeBase(ITopLevelWorkflow& topLevelWorkflow, Node& node)
    : internals_(std::make_unique<GenericNodeBaseInternals>(topLevelWorkflow, node)) {
  setProgressReporterName(node.getNodeName());
  setEventReporterName(node.getNodeName());
  // Both lambdas capture this, so this object must still exist whenever the node's name or parent
  // changes. A null parent stays null through the casts and so clears both receivers.
  node.registerNewParentCallback([this](Workflow* parent) {
    setProgressReceiver(dynamic_cast<IProgressReportReceiver*>(parent));
    setEventReceiver(dynamic_cast<IEventReceiver*>(parent));
  });
  node.registerNewNameCallback([this](std::string const& name) {
    setProgressReporterName(name);
    setEventReporterName(name);
  });
}

GenericNodeBase::~GenericNodeBase() = default;

// The incoming name is ignored and replaced by this node's own, so the parent sees the node as the
// reporter.
void GenericNodeBase::processProgressReport(std::string const&, Taggable const& item, double fraction) {
  if (IProgressReportReceiver* receiver = getProgressReceiver()) {
    receiver->processProgressReport(getProgressReporterName(), item, fraction);
  }
}

std::set<std::string> GenericNodeBase::getEventList() const { return internals_->declaredEvents; }

bool GenericNodeBase::eventExists(std::string const& name) const { return internals_->declaredEvents.count(name) != 0; }

EventPolicy GenericNodeBase::getEventPolicy(std::string const& name) const {
  auto const it = internals_->policies.find(name);
  return it != internals_->policies.end() ? it->second : EventPolicy::AbortWorkflow;
}

std::set<std::string>& GenericNodeBase::getEventListRef() { return internals_->declaredEvents; }

void GenericNodeBase::throwIfEventDoesntExist(std::string const& name) const {
  if (!eventExists(name)) QARN_THROW(std::runtime_error(name + ": not listed by getEventList()."));
}

void GenericNodeBase::setEventPolicy(std::string const& name, EventPolicy policy) {
  throwIfEventDoesntExist(name);
  internals_->policies[name] = policy;
}

EventPolicy GenericNodeBase::sendEventUpstream(ProcessingEvent const& event) const {
  auto& in = *internals_;
  CoreEvent coreEvent(event.getName(), event.getInfo());
  EventPolicy const policy = getEventPolicy(event.getName());
  // The flag must be set before the event is handed up, because the parent takes the event by
  // value.
  if (policy == EventPolicy::AbortWorkflow) coreEvent.setAbortFlag(true);
  if (in.logger.isEnabled(Level::INFO)) {
    // A failure while the line is built (a policy value that has no name) must not stop the event.
    LoggerStream line(in.logger, Level::INFO);
    try {
      line << in.node.getFullNodeName() << " produced event: " << coreEvent << "; proceeding according to policy: " << policy;
    } catch (...) {
      line.doHandleAllExceptions();
    }
  }
  // The parent puts this node's name in front: event "e" of node "n" becomes "n.e" there.
  if (Workflow* parent = in.node.getParentNode()) {
    parent->handleProcessingEvent(coreEvent, in.node.getNodeName());
  } else {
    LoggerStream(in.logger, Level::WARN) << "node '" << in.node.getNodeName()
                                         << "' has no parent workflow; its event was not queued: " << coreEvent;
  }
  // An undeclared event has already been delivered at this point; it only adds a warning.
  if (!eventExists(event.getName())) {
    LoggerStream(in.logger, Level::WARN) << "algorithm has thrown an event not listed by getEventList(): " << event.getName();
  }
  return policy;
}

// Only Continue gives true. The event is sent before cancellation is requested, so the cause is
// passed up before the run is stopped.
bool GenericNodeBase::reactToEvent(ProcessingEvent const& event) const {
  EventPolicy const policy = sendEventUpstream(event);
  switch (policy) {
    case EventPolicy::Continue:
      return true;
    case EventPolicy::AbortWorkflow:
      internals_->topLevelWorkflow.requestCancellation();
      return false;
    case EventPolicy::SuppressOutput:
      return false;
  }
  QARN_THROW(std::logic_error("Unsupported policy."));
}

// Drops the answer, but the cancellation for AbortWorkflow still takes place.
void GenericNodeBase::processEvent(ProcessingEvent const& event) { reactToEvent(event); }

void GenericNodeBase::progressComplete(Taggable const& item) const {
  if (IProgressReportReceiver* receiver = getProgressReceiver()) {
    receiver->processProgressReport(getProgressReporterName(), item, 1.0);
  }
}

// This object serves the callback as both progress and event receiver, so it must outlive the
// callback.
std::unique_ptr<NodeAlgorithmCallback> GenericNodeBase::createCallback(WorkflowItemBase const& item) const {
  if (!item.hasId()) QARN_THROW(std::logic_error("Cannot get algorithm callback: item has no id"));
  // The callback reports back into this node; reporting is safe from concurrent item calls.
  auto* self = const_cast<GenericNodeBase*>(this);
  return std::make_unique<NodeAlgorithmCallback>(self, self, internals_->node.getNodeName(), item);
}

}  // namespace qarn::mavo
