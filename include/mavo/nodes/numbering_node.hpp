#pragma once

#include <mavo/datatypes/item_numberer.hpp>
#include <mavo/datatypes/workflow_item.hpp>
#include <mavo/nodes/i_top_level_workflow.hpp>
#include <mavo/nodes/node.hpp>
#include <mavo/nodes/ports.hpp>
#include <mavo/nodes/scoped_log.hpp>

#include <qarn/logging/logger.hpp>

#include <oneapi/tbb/flow_graph.h>

#include <cstddef>
#include <memory>
#include <string>

namespace qarn::mavo {

/// Passes every item on with one added tag: the next number of its own numberer (which it is),
/// under the numberer's tag name. Identity, payload and other tags stay. Every item gets a
/// different number and none is skipped; with items in parallel the numbers need not follow
/// the arrival order exactly, unless the node is made with a concurrency of 1: then items leave
/// numbered in the order in which they arrived.
template <class L>
class NumberingNode : public Node, public Inputs<L>, public Outputs<L>, public ItemNumberer {
public:
  using wfitem_type = ItemOf<L>;
  using flow_node_type = tbb::flow::function_node<wfitem_type, wfitem_type, tbb::flow::queueing>;

  explicit NumberingNode(ITopLevelWorkflow& topLevelWorkflow, std::string const& name = "[NumberingNode]",
                         std::size_t concurrency = tbb::flow::unlimited)
      : Node(topLevelWorkflow, name),
        flowNode_(std::make_unique<flow_node_type>(topLevelWorkflow.get_tbb_flow_graph(), concurrency,
                                                   [this](wfitem_type const& item) { return number(item); })) {
    this->template inputPort<0>().receiver = flowNode_.get();
    this->template outputPort<0>().sender = flowNode_.get();
  }

private:
  wfitem_type number(wfitem_type const& item) {
    wfitem_type numbered(item);
    qarn::logging::Logger& logger = getTopLevelWorkflow().getLogger();
    bool const trace = logger.isEnabled(qarn::logging::Level::TRACE);
    ScopedLog scopedLog(logger, qarn::logging::Level::TRACE,
                        trace ? "Node '" + getNodeName() + "', Input Item = Output Item = " + item.getId().str() : std::string());
    std::size_t const number = getNextFreeNumber();
    numbered.setTag(getTagString(), number);
    return numbered;
  }

  std::unique_ptr<flow_node_type> flowNode_;
};

}  // namespace qarn::mavo
