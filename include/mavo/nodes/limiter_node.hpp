#pragma once

#include <mavo/datatypes/workflow_item.hpp>
#include <mavo/nodes/i_limiter_node.hpp>
#include <mavo/nodes/i_top_level_workflow.hpp>
#include <mavo/nodes/node.hpp>
#include <mavo/nodes/ports.hpp>

#include <oneapi/tbb/flow_graph.h>

#include <cstddef>
#include <memory>

namespace qarn::mavo {

/// Passes an item on only while fewer than `limit` items have passed without being released by
/// a continue message at the decrement port. It keeps no item: feed it through a BufferNode (or
/// a source), which holds what it refuses until a slot is free. The workflow it is added to
/// names it.
template <class Types>
class LimiterNode : public Node, public Inputs<Types>, public Outputs<Types>, public ILimiterNode {
public:
  using wfitem_type = ItemOf<Types>;
  using tbb_node_type = tbb::flow::limiter_node<wfitem_type, tbb::flow::continue_msg>;

  LimiterNode(ITopLevelWorkflow& topLevelWorkflow, std::size_t limit)
      : Node(topLevelWorkflow, ""), limiter_(std::make_unique<tbb_node_type>(topLevelWorkflow.get_tbb_flow_graph(), limit)) {
    this->template inputPort<0>().receiver = limiter_.get();
    this->template outputPort<0>().sender = limiter_.get();
  }

  tbb::flow::receiver<tbb::flow::continue_msg>& decrement_port() const override { return limiter_->decrementer(); }

private:
  std::unique_ptr<tbb_node_type> limiter_;
};

}  // namespace qarn::mavo
