#pragma once

#include <mavo/nodes/i_top_level_workflow.hpp>
#include <mavo/nodes/node.hpp>

#include <oneapi/tbb/flow_graph.h>

#include <functional>
#include <memory>

namespace qarn::mavo {

/// Calls a function on the first continue message of every run that reaches its input (for
/// example a sink's done signal), on the thread that delivers it; later messages of the same run
/// are ignored. Every run starts unsignalled. The function must not throw.
class ContinueCallbackNode : public Node {
public:
  ContinueCallbackNode(ITopLevelWorkflow& topLevelWorkflow, std::function<void()> callback);

  /// The continue input: any sender of continue messages may be connected to it.
  tbb::flow::receiver<tbb::flow::continue_msg>& continue_input() const { return *input_; }

private:
  std::function<void()> callback_;
  bool signalled_ = false;
  /// Serial: the first message of a run is told from the later ones without a lock.
  std::unique_ptr<tbb::flow::function_node<tbb::flow::continue_msg, tbb::flow::continue_msg, tbb::flow::queueing>> input_;
};

}  // namespace qarn::mavo
