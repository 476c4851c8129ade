#pragma once

// Minimal source and sink nodes shared by the framework benchmarks: they add nothing per item
// beyond the flow graph's own work, so the benchmarks measure the nodes between them.

#include <mavo/datatypes/workflow_item.hpp>
#include <mavo/nodes/node.hpp>
#include <mavo/nodes/ports.hpp>
#include <mavo/nodes/top_level_workflow.hpp>

#include <benchmark/benchmark.h>
#include <oneapi/tbb/flow_graph.h>

#include <atomic>
#include <functional>
#include <string>
#include <tuple>
#include <utility>

namespace qarn::mavo::bench {

/// Sends `count` items made by `make`, activated at every run.
template <class L>
class BenchSource : public Node, public Outputs<L> {
public:
  using item_type = ItemOf<L>;
  BenchSource(ITopLevelWorkflow& topLevel, std::string const& name, int count, std::function<item_type(int)> make)
      : Node(topLevel, name), count_(count), make_(std::move(make)), node_(topLevel.get_tbb_flow_graph(), [this](tbb::flow_control& control) {
          if (next_ >= count_) {
            control.stop();
            return item_type();
          }
          return make_(next_++);
        }) {
    this->template outputPort<0>().sender = &node_;
    registerPreparationCallback([this] { next_ = 0; });
  }
  void startSending() override { node_.activate(); }

private:
  int count_;
  int next_ = 0;
  std::function<item_type(int)> make_;
  tbb::flow::input_node<item_type> node_;
};

/// Counts what arrives; its done port answers every item with a continue message.
template <class L>
class BenchSink : public Node, public Inputs<L> {
public:
  BenchSink(ITopLevelWorkflow& topLevel, std::string const& name)
      : Node(topLevel, name), node_(topLevel.get_tbb_flow_graph(), tbb::flow::unlimited, [this](ItemOf<L> const& item) {
          benchmark::DoNotOptimize(std::get<0>(item.getData()));
          received.fetch_add(1, std::memory_order_relaxed);
          return tbb::flow::continue_msg();
        }) {
    this->template inputPort<0>().receiver = &node_;
  }
  tbb::flow::sender<tbb::flow::continue_msg>& done() { return node_; }
  std::atomic<long> received{0};

private:
  tbb::flow::function_node<ItemOf<L>, tbb::flow::continue_msg> node_;
};

}  // namespace qarn::mavo::bench
