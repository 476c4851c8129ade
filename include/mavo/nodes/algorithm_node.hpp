#pragma once

#include <mavo/datatypes/workflow_item.hpp>
#include <mavo/nodes/i_top_level_workflow.hpp>
#include <mavo/nodes/internal/body_traits.hpp>
#include <mavo/nodes/internal/generic_node_base.hpp>
#include <mavo/nodes/internal/no_cache_maker.hpp>
#include <mavo/nodes/internal/node_texts.hpp>
#include <mavo/nodes/internal/parameterized_body_handler.hpp>
#include <mavo/nodes/internal/process_call.hpp>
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

/// Places an algorithm class (its body) in the graph. For every input item it runs the body's
/// `process` on freshly made output objects and sends one output item (new identity, the input's
/// tags) on port 0, then one continue message on port 1. A concurrent node lends every item in
/// flight its own pooled body; a serial node runs one item at a time on one body.
///
/// Events the body throws follow the node's policy: Continue sends the item as after a normal
/// return; SuppressOutput and AbortWorkflow (which also cancels the run) send no item, no
/// progress and no time, but still the continue message, so that a limiter released by this
/// node gets the item's slot back.
template <class Algorithm, class CacheMaker = detail::NoCacheMaker, bool serial = false>
class AlgorithmNode
    : public Node,
      public Inputs<typename Algorithm::input_typelist>,
      public Outputs<typename Algorithm::output_typelist>,
      public std::conditional_t<serial, SerialParameterizedBodyHandler<Algorithm>, ConcurrentParameterizedBodyHandler<Algorithm>>,
      public GenericNodeBase {
public:
  using input_typelist = typename Algorithm::input_typelist;
  using output_typelist = typename Algorithm::output_typelist;
  using input_workflowitem_type = ItemOf<input_typelist>;
  using output_workflowitem_type = ItemOf<output_typelist>;
  using input_payload_type = PayloadTuple<input_typelist>;
  using output_payload_type = PayloadTuple<output_typelist>;
  using tbb_node_type =
      tbb::flow::multifunction_node<input_workflowitem_type, std::tuple<output_workflowitem_type, tbb::flow::continue_msg>,
                                    tbb::flow::queueing>;

  AlgorithmNode(ITopLevelWorkflow& topLevelWorkflow, std::string const& name)
      : Node(topLevelWorkflow, name),
        GenericNodeBase(topLevelWorkflow, *this),
        cache_(CacheMaker::template makeCache<output_workflowitem_type>()),
        flowNode_(std::make_unique<tbb_node_type>(
            topLevelWorkflow.get_tbb_flow_graph(), serial ? 1 : tbb::flow::unlimited,
            [this](input_workflowitem_type const& item, typename tbb_node_type::output_ports_type& ports) {
              processItem(item, ports);
            })) {
    Algorithm::getEventList(getEventListRef());
    this->template inputPort<0>().receiver = flowNode_.get();
    this->template outputPort<0>().sender = &std::get<0>(flowNode_->output_ports());
  }

  /// The flow-graph node, for edges that the ports do not cover.
  tbb_node_type& getTbbNode() const { return *flowNode_; }
  /// One continue message per finished input item (also a suppressed one).
  tbb::flow::sender<tbb::flow::continue_msg>& continue_port() const { return std::get<1>(flowNode_->output_ports()); }

  /// Runs one item; called by the node's own flow-graph node.
  void processItem(input_workflowitem_type const& item, typename tbb_node_type::output_ports_type& ports) {
    Stopwatch stopwatch;
    qarn::logging::Logger& logger = getTopLevelWorkflow().getLogger();
    input_payload_type const& in = item.getData();
    output_payload_type out = detail::make_output_tuple<output_payload_type>();
    output_workflowitem_type outItem;
    outItem.setData(out);
    outItem.mergeTags(item);
    auto handle = this->getBody();
    Algorithm& body = *handle->body;
    bool const trace = logger.isEnabled(qarn::logging::Level::TRACE);
    ScopedLog scopedLog(logger, qarn::logging::Level::TRACE, trace ? traceText(item, outItem, body) : std::string());
    auto callback = createCallback(item);
    detail::handCallbackTo(body, callback.get());
    OnDestruction withdrawCallback([&body] { detail::handCallbackTo(body, static_cast<IAlgorithmCallback*>(nullptr)); });

    if (checkIfSkipped(in, out)) {
      outItem.setData(out);
    } else {
      try {
        detail::callProcess(body, in, out);
      } catch (ProcessingEvent const& event) {
        if (!reactToEvent(event)) {
          std::get<1>(ports).try_put(tbb::flow::continue_msg());
          return;
        }
      }
    }
    progressComplete(item);
    recordNewTime(stopwatch.elapsed());
    std::get<0>(ports).try_put(outItem);
    std::get<1>(ports).try_put(tbb::flow::continue_msg());
  }

  /// Whether the body is skipped for this item; when it is, `out` already shares the input's
  /// objects. Only body classes with equal input and output lists can be skipped.
  bool checkIfSkipped(input_payload_type const& in, output_payload_type& out) const {
    using Adapter = test_input_output_adapter<Algorithm>;
    if constexpr (Adapter::ioSame) {
      if (!this->skipComputation()) return false;
      Adapter::_skipInternal(static_cast<Algorithm const*>(nullptr), in, out);
      return true;
    } else {
      return false;
    }
  }

private:
  std::string traceText(input_workflowitem_type const& item, output_workflowitem_type const& outItem, Algorithm const& body) const {
    return detail::algorithmTraceText(getNodeName(), item.getId(), &item, outItem.getId(), &body);
  }

  std::shared_ptr<void> cache_;
  std::unique_ptr<tbb_node_type> flowNode_;
};

}  // namespace qarn::mavo
