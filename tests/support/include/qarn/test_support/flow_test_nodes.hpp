#pragma once

// Nodes for running flow graphs in tests: a source that sends prepared items and a collector of
// what arrives. Both live in a top-level workflow like any node.

#include <mavo/datatypes/workflow_item.hpp>
#include <mavo/nodes/i_top_level_workflow.hpp>
#include <mavo/nodes/node.hpp>
#include <mavo/nodes/ports.hpp>

#include <oneapi/tbb/flow_graph.h>

#include <cstddef>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace qarn::test_support {

/// Sends the items it was given, one after another, at every run.
template <class L>
class ItemSource : public qarn::mavo::Node, public qarn::mavo::Outputs<L> {
public:
  using item_type = qarn::mavo::ItemOf<L>;
  ItemSource(qarn::mavo::ITopLevelWorkflow& topLevel, std::string const& name, std::vector<item_type> items)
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
  /// Replaces the items that the next run sends.
  void setItems(std::vector<item_type> items) { items_ = std::move(items); }

private:
  std::vector<item_type> items_;
  std::size_t next_ = 0;
  tbb::flow::input_node<item_type> stage_;
};

/// Keeps every item that arrives, from any number of threads.
template <class L>
class Collector : public qarn::mavo::Node, public qarn::mavo::Inputs<L> {
public:
  using item_type = qarn::mavo::ItemOf<L>;
  /// Concurrency 1 keeps the arrival order.
  Collector(qarn::mavo::ITopLevelWorkflow& topLevel, std::string const& name,
            std::size_t concurrency = tbb::flow::unlimited)
      : Node(topLevel, name), stage_(topLevel.get_tbb_flow_graph(), concurrency, [this](item_type const& item) {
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
  void clear() {
    std::lock_guard<std::mutex> lock(mutex_);
    items_.clear();
  }

private:
  mutable std::mutex mutex_;
  std::vector<item_type> items_;
  tbb::flow::function_node<item_type, tbb::flow::continue_msg> stage_;
};

}  // namespace qarn::test_support
