#pragma once

#include <mavo/datatypes/workflow_item.hpp>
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

#include <functional>
#include <string>
#include <tuple>

namespace qarn::mavo {

namespace detail {

/// The working part of a source node: one output port fed by an input stage of the flow graph
/// that asks for one item after another until the body says there are no more.
///
/// Body contract: `output_typelist`, the static parameter definition and event list, a default
/// constructor, `setParameters`, and `bool produce(Out&..., IMetaData&)` that fills the new
/// payload objects and returns false when it has nothing more. A public `callback` member
/// (IAlgorithmCallback*) receives the item's callback for the duration of the call.
template <class Body>
class SourceNodeBase : public Node,
                       public Outputs<typename Body::output_typelist>,
                       public SerialParameterizedBodyHandler<Body>,
                       public GenericNodeBase {
public:
  using output_wfitem_type = ItemOf<typename Body::output_typelist>;
  using payload_type = PayloadTuple<typename Body::output_typelist>;

  SourceNodeBase(ITopLevelWorkflow& topLevelWorkflow, std::string const& name)
      : Node(topLevelWorkflow, name),
        GenericNodeBase(topLevelWorkflow, *this),
        stage_(topLevelWorkflow.get_tbb_flow_graph(), [this](tbb::flow_control& control) {
          output_wfitem_type item;
          if (!produceItem(item)) {
            control.stop();
            return output_wfitem_type();
          }
          return item;
        }) {
    Body::getEventList(getEventListRef());
    this->template outputPort<0>().sender = &stage_;
  }

  /// Fills `item` with a new identity and payload from the body; false when nothing was produced
  /// (the body has no more, or an event suppressed the item). Called by the node's own stage,
  /// one call at a time.
  bool produceItem(output_wfitem_type& item) {
    Stopwatch stopwatch;
    payload_type payload = make_output_tuple<payload_type>();
    item = output_wfitem_type();
    item.setData(payload);

    qarn::logging::Logger& logger = getTopLevelWorkflow().getLogger();
    bool const trace = logger.isEnabled(qarn::logging::Level::TRACE);
    ScopedLog scopedLog(logger, qarn::logging::Level::TRACE, trace && logEntryMaker ? logEntryMaker(item) : std::string());
    auto handle = this->getBody();
    Body& body = *handle->body;
    auto callback = createCallback(item);
    handCallbackTo(body, callback.get());
    OnDestruction withdrawCallback([&body] { handCallbackTo(body, static_cast<IAlgorithmCallback*>(nullptr)); });

    bool produced = false;
    try {
      produced = std::apply([&](auto const&... p) { return static_cast<bool>(body.produce(*p..., static_cast<IMetaData&>(item))); },
                            payload);
    } catch (ProcessingEvent const& event) {
      // Continue sends the item as far as the body filled it; the other policies end the stream.
      produced = reactToEvent(event);
    }
    if (!produced) return false;
    progressComplete(item);
    recordNewTime(stopwatch.elapsed());
    return true;
  }

protected:
  /// Marks the stage active; it begins producing as soon as it has a successor.
  void activateStage() { stage_.activate(); }

  /// The text of the node's scoped log for one item; built only when TRACE is enabled.
  std::function<std::string(output_wfitem_type const&)> logEntryMaker;

private:
  tbb::flow::input_node<output_wfitem_type> stage_;
};

}  // namespace detail

/// The node that starts a dataflow: at every start of a run it begins with a new body and
/// sends the items that body produces, in sequence, until it produces no more.
template <class Body>
class SourceNode : public detail::SourceNodeBase<Body> {
public:
  using output_wfitem_type = typename detail::SourceNodeBase<Body>::output_wfitem_type;

  SourceNode(ITopLevelWorkflow& topLevelWorkflow, std::string const& name)
      : detail::SourceNodeBase<Body>(topLevelWorkflow, name) {
    this->logEntryMaker = [this](output_wfitem_type const& item) { return makeLogEntry(item); };
  }

  /// Discards the body of the previous run, then activates the stage.
  void startSending() override {
    this->discardBody();
    this->activateStage();
  }

  /// "Node '" + the node's own name + "', Item " + the item's identity.
  std::string makeLogEntry(output_wfitem_type const& item) const {
    return "Node '" + this->getNodeName() + "', Item " + item.getId().str();
  }
};

}  // namespace qarn::mavo
