#pragma once

#include <mavo/nodes/core_event.hpp>
#include <mavo/nodes/i_top_level_workflow.hpp>
#include <mavo/nodes/workflow.hpp>

#include <boost/optional.hpp>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace qarn::mavo {

class ParameterSet;
class TopLevelWorkflowInternals;

/// The root of every node tree. It owns the flow graph, the logger every node copies, the
/// parameter set of the run, the bounded event queue and the thread on which a run executes.
///
/// Order of use: construct, getParameterDefinition, setParameters, startExecution,
/// joinAndMaybeRethrow, drain the events (tryPopEventQueue), printTimeStatistics, destroy.
/// A run cancelled by an AbortWorkflow event joins without an exception; wasAborted() tells
/// the caller that the run did not complete.
class TopLevelWorkflow : public Workflow, public ITopLevelWorkflow {
public:
  /// Capacity of the event queue that node bodies push into during a run.
  static constexpr std::size_t eventQueueCapacity = 2000;

  explicit TopLevelWorkflow(std::string const& name);
  ~TopLevelWorkflow() override;

  /// The root contributes no segment to full names and event paths.
  std::string getFullNodeName() const override;
  /// Resets the flow graph for a new run, then starts every child (source nodes begin producing).
  void startSending() override;
  /// Sender prefix and own mapping, then the event goes into the queue.
  void handleProcessingEvent(CoreEvent event, std::string const& sender) override;

  using Workflow::setParameters;
  /// Copies the set, derives dependent values, checks it and distributes it; opens the event queue.
  void setParameters(ParameterSet const& parameters);
  /// Hook for a derived workflow: fill in values that follow from others or from the input.
  virtual void determineDependentParameters(ParameterSet& parameters);

  /// Prepares all nodes and starts the run on a new thread; returns at once.
  void startExecution();
  /// Waits for the run to end (taking events out of the queue meanwhile, so that producers
  /// never wait for room forever) and rethrows the exception that ended it, if any.
  void joinAndMaybeRethrow();

  /// Cancels the graph of the run; callable from any thread at any time. A request while a run
  /// executes marks it as aborted (wasAborted).
  void requestCancellation() override;
  /// True when requestCancellation was called since the latest startExecution began, also after
  /// the run's graph ended: a derived workflow's concludeRun asks it before its outputs become
  /// final, so that a stop that comes after the join still discards them.
  bool isCancellationRequested() const;
  bool isExecuting() const;
  bool joinable() const;
  /// True when the latest run was cancelled, by requestCancellation or by an event whose policy
  /// is AbortWorkflow: such a run joins normally but did not complete.
  bool wasAborted() const;
  /// The first event of the latest run whose policy was AbortWorkflow (its path names the nodes
  /// it passed and the event), also when the queue had to drop it; none when no event aborted the
  /// run (it completed, failed, or was cancelled by requestCancellation alone).
  boost::optional<CoreEvent> getAbortingEvent() const;
  /// Number of events of the latest run that could not be kept: while the caller waits in
  /// joinAndMaybeRethrow, events are taken out of a full queue and kept up to a bound.
  std::uint64_t getNumDroppedEvents() const;
  /// Overall progress of a derived workflow; -1.0 here (no figure available).
  virtual double getProgress();

  /// Called by the program once a run has joined, also after a run that failed or was aborted:
  /// a derived workflow whose outputs are written under temporary names commits them when
  /// `completed` is true and discards them otherwise. A failure to commit is thrown. Nothing here.
  virtual void concludeRun(bool completed);
  /// Outputs of the latest run that were enabled but not written although the run went on (their
  /// events had the policy Continue), one text per output naming the event; such a run is a
  /// failure. Empty here.
  virtual std::vector<std::string> getFailedOutputs() const;
  /// True once the latest concludeRun(true) has made the run's outputs final: a stop that comes
  /// later no longer discards them. Callable from any thread. False here.
  virtual bool outputsCommitted() const;

  qarn::logging::Logger& getLogger() override;
  tbb::flow::graph& get_tbb_flow_graph() override;

  /// Pushes an event as it is, without sender prefix or mapping.
  void recordEvent(CoreEvent&& event);
  /// The oldest event, waiting while the queue is open and empty; none once it is closed and empty.
  boost::optional<CoreEvent> popEventQueue();
  /// The oldest event or none; never waits.
  boost::optional<CoreEvent> tryPopEventQueue();
  bool isEventQueueEmpty() const;
  /// Warns about and discards what an earlier use left in the queue; does not close it.
  void makeSureEventQueueIsClosedAndEmpty();

private:
  void runExecutionThread();

  std::unique_ptr<TopLevelWorkflowInternals> internals_;
};

}  // namespace qarn::mavo
