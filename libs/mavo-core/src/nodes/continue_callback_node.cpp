/*
 * Runs a callback at the first continue message after a reset and passes a continue message on for
 * later ones too.
 */
#include <mavo/nodes/continue_callback_node.hpp>

#include <utility>

namespace qarn::mavo {

ContinueCallbackNode::ContinueCallbackNode(ITopLevelWorkflow& topLevelWorkflow, std::function<void()> callback)
    : Node(topLevelWorkflow, ""),
      callback_(std::move(callback)),
      input_(std::make_unique<tbb::flow::function_node<tbb::flow::continue_msg, tbb::flow::continue_msg, tbb::flow::queueing>>(
          topLevelWorkflow.get_tbb_flow_graph(), 1, [this](tbb::flow::continue_msg const&) {
            if (!signalled_) {
              // Set before the call, so a callback that throws is not repeated. The concurrency
              // limit of 1 spares the flag a lock.
              signalled_ = true;
              callback_();
            }
            return tbb::flow::continue_msg();
          })) {
  registerPreparationCallback([this] { signalled_ = false; });
}

}  // namespace qarn::mavo
