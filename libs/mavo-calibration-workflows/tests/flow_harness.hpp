#pragma once

// A small top-level workflow for running calibration nodes and sub-workflows: a source that sends
// prepared items, a collector of what arrives, and the events left in the queue.

#include <mavo/datatypes/workflow_item.hpp>
#include <mavo/nodes/add_new_child.hpp>
#include <mavo/nodes/node.hpp>
#include <mavo/nodes/ports.hpp>
#include <mavo/nodes/top_level_workflow.hpp>
#include <parameters/parameter.hpp>
#include <parameters/parameter_set.hpp>

#include <oneapi/tbb/flow_graph.h>

#include <cstddef>
#include <mutex>
#include <string>
#include <vector>

namespace qarn::mavo_calibration::test {

using namespace qarn::mavo;

/// Sends the items it was given, one after another, at every run.
template <class L>
class ItemSource : public Node, public Outputs<L> {
public:
  using item_type = ItemOf<L>;
  ItemSource(ITopLevelWorkflow& topLevel, std::string const& name, std::vector<item_type> items)
      : Node(topLevel, name), items_(std::move(items)), stage_(topLevel.get_tbb_flow_graph(), [this](tbb::flow_control& control) {
          if (next_ >= items_.size()) {
            control.stop();
            return item_type();
          }
          return items_[next_++];
        }) {
    this->template outputPort<0>().sender = &stage_;
    registerPreparationCallback([this] { next_ = 0; });
  }
  void startSending() override { stage_.activate(); }

private:
  std::vector<item_type> items_;
  std::size_t next_ = 0;
  tbb::flow::input_node<item_type> stage_;
};

/// Keeps every item that arrives.
template <class L>
class Collector : public Node, public Inputs<L> {
public:
  using item_type = ItemOf<L>;
  Collector(ITopLevelWorkflow& topLevel, std::string const& name)
      : Node(topLevel, name), stage_(topLevel.get_tbb_flow_graph(), tbb::flow::unlimited, [this](item_type const& item) {
          std::lock_guard<std::mutex> lock(mutex_);
          items_.push_back(item);
          return tbb::flow::continue_msg();
        }) {
    this->template inputPort<0>().receiver = &stage_;
  }
  std::vector<item_type> items() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return items_;
  }

private:
  mutable std::mutex mutex_;
  std::vector<item_type> items_;
  tbb::flow::function_node<item_type, tbb::flow::continue_msg> stage_;
};

/// Sets every required key of the set (and of its child sets) that has no value to its default,
/// as a configuration would.
inline void fillRequired(ParameterSet& set) {
  for (std::string const& key : set.getKeys()) {
    Parameter const* p = set.getParameterObject(key);
    if (p != nullptr && p->isRequired() && !p->isSet()) set.setParameterValue(key, p->getValue());
  }
}

/// Runs the top-level workflow once and returns the paths of the events left in its queue.
inline std::vector<std::string> runAndDrain(TopLevelWorkflow& top) {
  top.startExecution();
  top.joinAndMaybeRethrow();
  std::vector<std::string> events;
  while (auto event = top.tryPopEventQueue()) events.push_back(event->getPathName());
  return events;
}

}  // namespace qarn::mavo_calibration::test
