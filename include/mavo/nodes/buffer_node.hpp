#pragma once

#include <mavo/datatypes/workflow_item.hpp>
#include <mavo/nodes/i_top_level_workflow.hpp>
#include <mavo/nodes/node.hpp>
#include <mavo/nodes/ports.hpp>

#include <oneapi/tbb/flow_graph.h>

#include <memory>
#include <string>

namespace qarn::mavo {

/// An unbounded buffer that keeps every item until a successor takes it; it sits in front of a
/// LimiterNode. The order in which kept items leave is not defined.
template <class Types>
class BufferNode : public Node, public Inputs<Types>, public Outputs<Types> {
public:
  using wfitem_type = ItemOf<Types>;
  using tbb_node_type = tbb::flow::buffer_node<wfitem_type>;

  BufferNode(ITopLevelWorkflow& topLevelWorkflow, std::string const& name)
      : Node(topLevelWorkflow, name), buffer_(std::make_unique<tbb_node_type>(topLevelWorkflow.get_tbb_flow_graph())) {
    this->template inputPort<0>().receiver = buffer_.get();
    this->template outputPort<0>().sender = buffer_.get();
  }

private:
  std::unique_ptr<tbb_node_type> buffer_;
};

}  // namespace qarn::mavo
