#pragma once

#include <mavo/datatypes/item_numberer.hpp>
#include <mavo/datatypes/workflow_item.hpp>
#include <mavo/nodes/i_top_level_workflow.hpp>
#include <mavo/nodes/internal/typelist_concat.hpp>
#include <mavo/nodes/node.hpp>
#include <mavo/nodes/ports.hpp>

#include <qarn/logging/logger.hpp>

#include <oneapi/tbb/flow_graph.h>

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <tuple>
#include <vector>

namespace qarn::mavo {

namespace detail {

/// Logs at ERROR the input items of a second-generation repeater whose repeat item never came
/// and, unless the run was cancelled anyway, throws the same text as std::runtime_error.
void reportUnrepeatedItems(qarn::logging::Logger& logger, std::string const& nodeName, std::size_t count,
                           std::vector<std::uint64_t> const& numbers, bool cancelled);

}  // namespace detail

/// Attaches one stored item to every item of another stream that carries the same number of one
/// ItemNumberer. The repeat input takes, once per number, the item to repeat (later ones of the
/// same number are ignored); for every item at the regular input the node sends one item whose
/// payload is the repeat item's objects followed by the input's (shared, never copied), with a
/// fresh identity and the repeat item's tags plus those of the input it lacks.
///
/// The two inputs are served by separate stages, so an input item may come before its repeat
/// item: it waits for it and is sent when it arrives. Input items still waiting when a run ends
/// fail the run. Stored repeat items stay for the node's life.
template <class RepeatTypelist, class InputTypelist>
class RepeaterNodeV2 : public Node, public Inputs<InputTypelist>, public Outputs<detail::ConcatTypelistsT<RepeatTypelist, InputTypelist>> {
public:
  using repeat_wfitem_type = ItemOf<RepeatTypelist>;
  using input_wfitem_type = ItemOf<InputTypelist>;
  using output_wfitem_type = ItemOf<detail::ConcatTypelistsT<RepeatTypelist, InputTypelist>>;

  /// `numberer` must outlive the node.
  RepeaterNodeV2(ITopLevelWorkflow& topLevelWorkflow, ItemNumberer& numberer, std::string const& name)
      : Node(topLevelWorkflow, name),
        numberOf_(numberer.getNumberFunction()),
        output_(std::make_unique<tbb::flow::broadcast_node<output_wfitem_type>>(topLevelWorkflow.get_tbb_flow_graph())),
        input_(std::make_unique<tbb::flow::function_node<input_wfitem_type, tbb::flow::continue_msg, tbb::flow::queueing>>(
            topLevelWorkflow.get_tbb_flow_graph(), 1,
            [this](input_wfitem_type const& item) {
              handleItem(item);
              return tbb::flow::continue_msg();
            })),
        repeat_(std::make_unique<tbb::flow::function_node<repeat_wfitem_type, tbb::flow::continue_msg, tbb::flow::queueing>>(
            topLevelWorkflow.get_tbb_flow_graph(), 1, [this](repeat_wfitem_type const& item) {
              receiveRepeatItem(item);
              return tbb::flow::continue_msg();
            })) {
    this->template inputPort<0>().receiver = input_.get();
    this->template outputPort<0>().sender = output_.get();
    registerPreparationCallback([this] {
      std::lock_guard<std::mutex> lock(mutex_);
      waiting_.clear();
    });
    registerRunEndCallback([this] { reportWaiting(); });
  }

  /// The repeat input; connect with the port form of ports_details::makeEdge.
  tbb::flow::receiver<repeat_wfitem_type>* repeat_input_port() const { return repeat_.get(); }

  /// Stores the first repeat item of its number and sends the input items that waited for it.
  void receiveRepeatItem(repeat_wfitem_type const& item) {
    std::uint64_t const number = numberOf_(item);
    qarn::logging::Logger& logger = getTopLevelWorkflow().getLogger();
    if (logger.isEnabled(qarn::logging::Level::TRACE)) {
      qarn::logging::LoggerStream(logger, qarn::logging::Level::TRACE)
          << "RepeaterNodeV2 '" << getNodeName() << "' received repeatable item #" << number << ".";
    }
    std::lock_guard<std::mutex> lock(mutex_);
    if (!store_.emplace(number, item).second) return;  // the first repeat item of a number stays
    auto const waiting = waiting_.find(number);
    if (waiting == waiting_.end()) return;
    // Sent under the lock, so that no later input item of this number overtakes them.
    for (auto const& input : waiting->second) output_->try_put(combine(item, input));
    waiting_.erase(waiting);
  }

  /// Sends the combined item, or keeps the input until its repeat item arrives.
  void handleItem(input_wfitem_type const& item) {
    std::uint64_t const number = numberOf_(item);
    repeat_wfitem_type repeatItem;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      auto const stored = store_.find(number);
      if (stored == store_.end()) {
        waiting_[number].push_back(item);
        return;
      }
      repeatItem = stored->second;
    }
    output_->try_put(combine(repeatItem, item));
  }

  /// Input items waiting for their repeat item now.
  std::size_t getNumWaitingItems() const {
    std::lock_guard<std::mutex> lock(mutex_);
    std::size_t count = 0;
    for (auto const& entry : waiting_) count += entry.second.size();
    return count;
  }

private:
  output_wfitem_type combine(repeat_wfitem_type const& repeatItem, input_wfitem_type const& input) const {
    output_wfitem_type output(std::tuple_cat(repeatItem.getData(), input.getData()), repeatItem);
    output.mergeTags(input);
    qarn::logging::Logger& logger = getTopLevelWorkflow().getLogger();
    if (logger.isEnabled(qarn::logging::Level::TRACE)) {
      qarn::logging::LoggerStream(logger, qarn::logging::Level::TRACE)
          << "RepeaterNodeV2 '" << getNodeName() << "': input item = " << input.getId() << ", repeat item = " << repeatItem.getId()
          << ", output item = " << output.getId() << ".";
    }
    return output;
  }

  void reportWaiting() {
    std::vector<std::uint64_t> numbers;
    std::size_t count = 0;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      for (auto const& entry : waiting_) {
        numbers.push_back(entry.first);
        count += entry.second.size();
      }
      waiting_.clear();
    }
    if (count > 0) {
      detail::reportUnrepeatedItems(getTopLevelWorkflow().getLogger(), getFullNodeName(), count, numbers,
                                    getTopLevelWorkflow().get_tbb_flow_graph().is_cancelled());
    }
  }

  std::function<std::size_t(Taggable const&)> numberOf_;
  mutable std::mutex mutex_;
  std::map<std::uint64_t, repeat_wfitem_type> store_;
  std::map<std::uint64_t, std::vector<input_wfitem_type>> waiting_;
  std::unique_ptr<tbb::flow::broadcast_node<output_wfitem_type>> output_;
  std::unique_ptr<tbb::flow::function_node<input_wfitem_type, tbb::flow::continue_msg, tbb::flow::queueing>> input_;
  std::unique_ptr<tbb::flow::function_node<repeat_wfitem_type, tbb::flow::continue_msg, tbb::flow::queueing>> repeat_;
};

}  // namespace qarn::mavo
