/*
 * Keeps a node's name, parent link and processing times, and runs the callbacks that others
 * register on it. Name and parent are stored before their callbacks run, so a callback that asks
 * the node sees the new value. Preparation clears the times, so the statistics start afresh with
 * each run.
 */
#include <mavo/nodes/node.hpp>
#include <mavo/nodes/workflow.hpp>

#include <exception>
#include <numeric>

namespace qarn::mavo {

Node::Node(ITopLevelWorkflow& topLevelWorkflow, std::string const& name) : name_(name), topLevelWorkflow_(topLevelWorkflow) {}

Node::~Node() = default;

// Recurses up to the root. An empty parent name adds no dot: node "n" in workflow "w" under the
// top level gives "w.n".
std::string Node::getFullNodeName() const {
  std::string fullName = parent_ != nullptr ? parent_->getFullNodeName() : std::string();
  if (!fullName.empty()) fullName += ".";
  fullName += name_;
  return fullName;
}

void Node::startSending() {}

void Node::prepareForExecution() {
  processingTimes_.clear();
  for (auto const& callback : preparationCallbacks_) callback();
}

// Every callback runs even if an earlier one throws; the first exception is rethrown afterwards.
void Node::finishExecution() {
  std::exception_ptr first;
  for (auto const& callback : runEndCallbacks_) {
    try {
      callback();
    } catch (...) {
      if (!first) first = std::current_exception();
    }
  }
  if (first) std::rethrow_exception(first);
}

void Node::setNodeName(std::string const& name) {
  name_ = name;
  for (auto const& callback : nameCallbacks_) callback(name_);
}

void Node::setParentNode(Workflow* parent) {
  parent_ = parent;
  for (auto const& callback : parentCallbacks_) callback(parent_);
}

// Added at the front, so the newest callback runs first; run-end callbacks are appended and run in
// order of registration.
void Node::registerNewNameCallback(NameCallback callback) { nameCallbacks_.push_front(std::move(callback)); }

void Node::registerNewParentCallback(ParentCallback callback) { parentCallbacks_.push_front(std::move(callback)); }

void Node::registerPreparationCallback(PreparationCallback callback) {
  preparationCallbacks_.push_front(std::move(callback));
}

void Node::registerRunEndCallback(RunEndCallback callback) { runEndCallbacks_.push_back(std::move(callback)); }

void Node::recordNewTime(std::chrono::duration<double> seconds) { processingTimes_.push_back(seconds.count()); }

std::uint64_t Node::getNumProcessedItems() const { return processingTimes_.size(); }

double Node::getAverageTime() const {
  // -1.0 means that no times were recorded; Workflow::printTimeStatistics compares with exactly
  // this value.
  if (processingTimes_.empty()) return -1.0;
  double const sum = std::accumulate(processingTimes_.begin(), processingTimes_.end(), 0.0);
  return sum / static_cast<double>(processingTimes_.size());
}

std::vector<double> Node::getProcessingTimes() const {
  return std::vector<double>(processingTimes_.begin(), processingTimes_.end());
}

}  // namespace qarn::mavo
