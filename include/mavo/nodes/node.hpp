#pragma once

#include <oneapi/tbb/concurrent_vector.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <list>
#include <string>
#include <vector>

namespace qarn::mavo {

class ITopLevelWorkflow;
class Workflow;

/// An element of the processing tree: a name, one top-level workflow, at most one parent workflow,
/// the processing times of the items it handled, and callbacks through which the other parts of a
/// node follow its renaming, re-parenting and preparation for a run.
class Node {
public:
  using NameCallback = std::function<void(std::string const&)>;
  using ParentCallback = std::function<void(Workflow*)>;
  using PreparationCallback = std::function<void()>;
  using RunEndCallback = std::function<void()>;

  Node(ITopLevelWorkflow& topLevelWorkflow, std::string const& name);
  Node(Node const&) = delete;
  Node& operator=(Node const&) = delete;
  virtual ~Node();

  /// The parent's full name, a dot when that is not empty, then this node's name.
  virtual std::string getFullNodeName() const;
  /// Source nodes override this to begin producing; nothing here.
  virtual void startSending();
  /// Empties the recorded times, then runs the preparation callbacks (last registered first).
  virtual void prepareForExecution();
  /// Called once the graph of a run has no work left (not after a run that failed with an
  /// exception): runs the run-end callbacks in the order registered. Nodes that still hold items
  /// report them here; an exception from a callback is passed on after the others have run and
  /// fails the run.
  virtual void finishExecution();

  std::string const& getNodeName() const { return name_; }
  Workflow* getParentNode() const { return parent_; }
  ITopLevelWorkflow& getTopLevelWorkflow() const { return topLevelWorkflow_; }

  /// Stores the name, then runs the name callbacks with it.
  void setNodeName(std::string const& name);
  /// Stores the parent (none allowed), then runs the parent callbacks with it.
  void setParentNode(Workflow* parent);

  void registerNewNameCallback(NameCallback callback);
  void registerNewParentCallback(ParentCallback callback);
  void registerPreparationCallback(PreparationCallback callback);
  void registerRunEndCallback(RunEndCallback callback);

  /// Appends one processing time; lock-free and safe from many threads at once.
  void recordNewTime(std::chrono::duration<double> seconds);
  std::uint64_t getNumProcessedItems() const;
  /// Mean of the recorded times in seconds, -1.0 when none is recorded.
  double getAverageTime() const;
  std::vector<double> getProcessingTimes() const;

private:
  std::string name_;
  Workflow* parent_ = nullptr;
  ITopLevelWorkflow& topLevelWorkflow_;
  tbb::concurrent_vector<double> processingTimes_;
  std::list<NameCallback> nameCallbacks_;
  std::list<ParentCallback> parentCallbacks_;
  std::list<PreparationCallback> preparationCallbacks_;
  std::list<RunEndCallback> runEndCallbacks_;
};

}  // namespace qarn::mavo
