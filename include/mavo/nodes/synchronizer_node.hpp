#pragma once

#include <mavo/datatypes/workflow_item.hpp>
#include <mavo/nodes/i_top_level_workflow.hpp>
#include <mavo/nodes/node.hpp>
#include <mavo/nodes/ports.hpp>

#include <qarn/logging/logger.hpp>

#include <oneapi/tbb/flow_graph.h>

#include <cstddef>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <utility>

namespace qarn::mavo {

namespace detail {

/// Logs at ERROR that a synchroniser never opened and dropped `count` held items; unless the run
/// was cancelled anyway, throws the same text as std::runtime_error so that the run fails.
void reportDroppedSynchronizedItems(qarn::logging::Logger& logger, std::string const& nodeName, std::size_t count, bool cancelled);

}  // namespace detail

/// Holds back a stream of items until the first continue message arrives at its continue input
/// (for example a sink's done signal); then it passes every held item on, in arrival order,
/// and every later item straight through. Items pass unchanged. Every run starts closed.
///
/// A run that ends while items are still held (no continue message came) fails: the dropped
/// items are counted in an ERROR line and in the run's exception.
template <class L>
class SynchronizerNode : public Node, public Inputs<L>, public Outputs<L> {
public:
  using wfitem_type = ItemOf<L>;

  explicit SynchronizerNode(ITopLevelWorkflow& topLevelWorkflow)
      : Node(topLevelWorkflow, ""),
        output_(std::make_unique<tbb::flow::broadcast_node<wfitem_type>>(topLevelWorkflow.get_tbb_flow_graph())),
        input_(std::make_unique<tbb::flow::function_node<wfitem_type, tbb::flow::continue_msg, tbb::flow::queueing>>(
            topLevelWorkflow.get_tbb_flow_graph(), 1,
            [this](wfitem_type const& item) {
              arrive(item);
              return tbb::flow::continue_msg();
            })),
        continue_(std::make_unique<tbb::flow::function_node<tbb::flow::continue_msg, tbb::flow::continue_msg, tbb::flow::queueing>>(
            topLevelWorkflow.get_tbb_flow_graph(), 1, [this](tbb::flow::continue_msg const&) {
              open();
              return tbb::flow::continue_msg();
            })) {
    this->template inputPort<0>().receiver = input_.get();
    this->template outputPort<0>().sender = output_.get();
    registerPreparationCallback([this] {
      std::lock_guard<std::mutex> lock(mutex_);
      state_ = State::Closed;
      held_.clear();
    });
    registerRunEndCallback([this] { reportHeld(); });
  }

  /// The continue input: any sender of continue messages may be connected to it.
  tbb::flow::receiver<tbb::flow::continue_msg>& continue_input() const { return *continue_; }

  std::size_t getNumHeldItems() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return held_.size();
  }

private:
  enum class State { Closed, Opening, Open };

  void arrive(wfitem_type const& item) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      if (state_ != State::Open) {
        held_.push_back(item);
        return;
      }
    }
    output_->try_put(item);
  }

  /// Sends the held items in order; items arriving meanwhile queue behind them.
  void open() {
    std::unique_lock<std::mutex> lock(mutex_);
    if (state_ != State::Closed) return;
    state_ = State::Opening;
    while (!held_.empty()) {
      std::deque<wfitem_type> batch;
      batch.swap(held_);
      lock.unlock();
      for (auto const& item : batch) output_->try_put(item);
      lock.lock();
    }
    state_ = State::Open;
  }

  void reportHeld() {
    std::size_t count = 0;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      count = held_.size();
      held_.clear();
    }
    if (count > 0) {
      detail::reportDroppedSynchronizedItems(getTopLevelWorkflow().getLogger(), getFullNodeName(), count,
                                             getTopLevelWorkflow().get_tbb_flow_graph().is_cancelled());
    }
  }

  mutable std::mutex mutex_;
  State state_ = State::Closed;
  std::deque<wfitem_type> held_;
  std::unique_ptr<tbb::flow::broadcast_node<wfitem_type>> output_;
  /// Serial, so that the arrival order is the order of the puts.
  std::unique_ptr<tbb::flow::function_node<wfitem_type, tbb::flow::continue_msg, tbb::flow::queueing>> input_;
  std::unique_ptr<tbb::flow::function_node<tbb::flow::continue_msg, tbb::flow::continue_msg, tbb::flow::queueing>> continue_;
};

}  // namespace qarn::mavo
