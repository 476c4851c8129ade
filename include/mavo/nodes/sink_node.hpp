#pragma once

#include <mavo/datatypes/workflow_item.hpp>
#include <mavo/nodes/i_continue_notifier.hpp>
#include <mavo/nodes/i_top_level_workflow.hpp>
#include <mavo/nodes/internal/body_traits.hpp>
#include <mavo/nodes/internal/generic_node_base.hpp>
#include <mavo/nodes/internal/parameterized_body_handler.hpp>
#include <mavo/nodes/internal/skip_helpers.hpp>
#include <mavo/nodes/internal/stopwatch.hpp>
#include <mavo/nodes/node.hpp>
#include <mavo/nodes/on_destruction.hpp>
#include <mavo/nodes/ports.hpp>
#include <mavo/nodes/processing_event.hpp>
#include <mavo/nodes/scoped_log.hpp>

#include <qarn/logging/logger.hpp>

#include <oneapi/tbb/flow_graph.h>

#include <memory>
#include <string>
#include <tuple>
#include <type_traits>

namespace qarn::mavo {

/// The node where items end: a consuming body takes the payload of every item, then the node
/// sends one done signal on its continue port. A serial sink consumes one item at a time in
/// arrival order on one body; a concurrent one lends every simultaneous item its own body.
///
/// Body contract: `input_typelist`, the static parameter definition and event list, a default
/// constructor, `setParameters`, and `consume(In const&..., IMetaData&)`. A public `callback`
/// member (IAlgorithmCallback*) receives the item's callback for the duration of the call.
///
/// The done signal follows every item whose consumption returned, also when the body's event
/// was handled with AbortWorkflow or SuppressOutput; only an exception that leaves the sink
/// (which ends the run) goes without one.
template <class Body, bool serial>
class SinkNode : public IContinueNotifier,
                 public Node,
                 public Inputs<typename Body::input_typelist>,
                 public std::conditional_t<serial, SerialParameterizedBodyHandler<Body>, ConcurrentParameterizedBodyHandler<Body>>,
                 public GenericNodeBase {
public:
  using input_wfitem_type = ItemOf<typename Body::input_typelist>;
  using flow_node_type = tbb::flow::function_node<input_wfitem_type, tbb::flow::continue_msg, tbb::flow::queueing>;

  SinkNode(ITopLevelWorkflow& topLevelWorkflow, std::string const& name)
      : Node(topLevelWorkflow, name), GenericNodeBase(topLevelWorkflow, *this), flowNode_(makeFlowNode(topLevelWorkflow)) {
    Body::getEventList(getEventListRef());
    this->template inputPort<0>().receiver = flowNode_.get();
  }

  /// Every receiver registered here gets one continue message per finished item.
  tbb::flow::sender<tbb::flow::continue_msg>& continue_msg_port() const override { return *flowNode_; }

  /// Consumes one item; called by the sink's own flow-graph node.
  void consumeItem(input_wfitem_type const& item) {
    Stopwatch stopwatch;
    qarn::logging::Logger& logger = getTopLevelWorkflow().getLogger();
    bool const trace = logger.isEnabled(qarn::logging::Level::TRACE);
    ScopedLog scopedLog(logger, qarn::logging::Level::TRACE,
                        trace ? "Node '" + getNodeName() + "', Item " + item.getId().str() : std::string());
    auto const& payload = item.getData();
    auto handle = this->getBody();
    Body& body = *handle->body;
    auto callback = createCallback(item);
    detail::handCallbackTo(body, callback.get());
    OnDestruction withdrawCallback([&body] { detail::handCallbackTo(body, static_cast<IAlgorithmCallback*>(nullptr)); });

    try {
      std::apply([&](auto const&... p) { callConsume(body, item, std::as_const(*p)...); }, payload);
    } catch (ProcessingEvent const& event) {
      if (!reactToEvent(event)) return;
    }
    progressComplete(item);
    recordNewTime(stopwatch.elapsed());
  }

private:
  /// The item's tags go to the body read-only when its consume takes them so; a body that wants
  /// to write tags writes them on the sink's own copy of the item, which nothing reads afterwards.
  template <class... P>
  static void callConsume(Body& body, input_wfitem_type const& item, P const&... payload) {
    IMetaData const& meta = item;
    if constexpr (requires { body.consume(payload..., meta); }) {
      body.consume(payload..., meta);
    } else {
      body.consume(payload..., const_cast<IMetaData&>(meta));
    }
  }

  std::unique_ptr<flow_node_type> makeFlowNode(ITopLevelWorkflow& topLevelWorkflow) {
    return std::make_unique<flow_node_type>(topLevelWorkflow.get_tbb_flow_graph(), serial ? 1 : tbb::flow::unlimited,
                                            [this](input_wfitem_type const& item) {
                                              consumeItem(item);
                                              return tbb::flow::continue_msg();
                                            });
  }

  std::unique_ptr<flow_node_type> flowNode_;
};

}  // namespace qarn::mavo
