#pragma once

#include <mavo/datatypes/workflow_item.hpp>
#include <mavo/nodes/i_top_level_workflow.hpp>
#include <mavo/nodes/node.hpp>
#include <mavo/nodes/ports.hpp>
#include <mavo/nodes/scoped_log.hpp>

#include <qarn/logging/logger.hpp>

#include <oneapi/tbb/flow_graph.h>

#include <functional>
#include <memory>
#include <string>

namespace qarn::mavo {

/// Applies a function to every item, any number of items at once, without a body pool,
/// parameters or events. The function must return an item that carries an identity.
template <class In, class Out>
class FunctionNode : public Node, public Inputs<In>, public Outputs<Out> {
public:
  using input_wfitem_type = ItemOf<In>;
  using output_wfitem_type = ItemOf<Out>;
  using function_type = std::function<output_wfitem_type(input_wfitem_type const&)>;
  using flow_node_type = tbb::flow::function_node<input_wfitem_type, output_wfitem_type, tbb::flow::queueing>;

  FunctionNode(ITopLevelWorkflow& topLevelWorkflow, function_type function, std::string const& name)
      : Node(topLevelWorkflow, name),
        function_(std::move(function)),
        flowNode_(std::make_unique<flow_node_type>(topLevelWorkflow.get_tbb_flow_graph(), tbb::flow::unlimited,
                                                   [this](input_wfitem_type const& item) { return apply(item); })) {
    this->template inputPort<0>().receiver = flowNode_.get();
    this->template outputPort<0>().sender = flowNode_.get();
  }

private:
  output_wfitem_type apply(input_wfitem_type const& item) {
    qarn::logging::Logger& logger = getTopLevelWorkflow().getLogger();
    bool const trace = logger.isEnabled(qarn::logging::Level::TRACE);
    ScopedLog scopedLog(logger, qarn::logging::Level::TRACE,
                        trace ? "Node '" + getNodeName() + "', Input Item " + item.getId().str() : std::string());
    output_wfitem_type result = function_(item);
    // Read also without TRACE: a function that returns an item without identity is a fault.
    WorkflowItemId const& outputId = result.getId();
    if (trace) qarn::logging::LoggerStream(logger, qarn::logging::Level::TRACE) << "       Node " << getNodeName() << ", Output Item = " << outputId.str();
    return result;
  }

  function_type function_;
  std::unique_ptr<flow_node_type> flowNode_;
};

}  // namespace qarn::mavo
