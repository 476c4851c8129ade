#pragma once

#include <mavo/datatypes/workflow_item.hpp>
#include <mavo/nodes/i_top_level_workflow.hpp>
#include <mavo/nodes/internal/generic_node_base.hpp>
#include <mavo/nodes/internal/node_texts.hpp>
#include <mavo/nodes/internal/parameterized_body_handler.hpp>
#include <mavo/nodes/internal/skip_helpers.hpp>
#include <mavo/nodes/node.hpp>
#include <mavo/nodes/ports.hpp>
#include <mavo/nodes/scoped_log.hpp>

#include <qarn/diag/throw.hpp>
#include <qarn/logging/logger.hpp>

#include <oneapi/tbb/flow_graph.h>

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <tuple>
#include <utility>

namespace qarn::mavo {

/// Sends every item to one of two output ports, chosen by the body's `decide` (0 or 1) from the
/// payload. The item that leaves shares the input's payload objects and tags under a new
/// identity. Routers declare no events, apply no policy, report no progress and record no time.
///
/// An item that no successor of its port takes (a port without successor) is dropped; the first
/// such item of a run on each port is logged at WARN, later ones at DEBUG, unless the port was
/// declared an end (endsItemsOn): then every drop on it is logged at DEBUG.
template <class Body>
class RouterNode : public Inputs<typename Body::input_typelist>,
                   public Outputs<typename Body::input_typelist, typename Body::input_typelist>,
                   public Node,
                   public ConcurrentParameterizedBodyHandler<Body>,
                   public GenericNodeBase {
public:
  using wfitem_type = ItemOf<typename Body::input_typelist>;
  using tbb_node_type = tbb::flow::multifunction_node<wfitem_type, std::tuple<wfitem_type, wfitem_type>, tbb::flow::queueing>;
  using output_ports_type = typename tbb_node_type::output_ports_type;
  using output_port_type = std::tuple_element_t<0, output_ports_type>;

  /// The flow-graph body: routes one item.
  class RouterBody {
  public:
    explicit RouterBody(RouterNode* router) : router_(router) {}
    void operator()(wfitem_type const& item, output_ports_type& ports) const { router_->route(item, ports); }

    /// Port 0 or port 1; std::out_of_range "Index out of range." for any other index.
    static output_port_type& getNthTupleEntry(output_ports_type& ports, std::size_t index) {
      if (index == 0) return std::get<0>(ports);
      if (index == 1) return std::get<1>(ports);
      QARN_THROW(std::out_of_range("Index out of range."));
    }

  private:
    RouterNode* router_;
  };

  RouterNode(ITopLevelWorkflow& topLevelWorkflow, std::string const& name)
      : Node(topLevelWorkflow, name),
        GenericNodeBase(topLevelWorkflow, *this),
        logger_(topLevelWorkflow.getLogger()),
        flowNode_(std::make_unique<tbb_node_type>(topLevelWorkflow.get_tbb_flow_graph(), tbb::flow::unlimited, RouterBody(this))) {
    this->template inputPort<0>().receiver = flowNode_.get();
    this->template outputPort<0>().sender = &std::get<0>(flowNode_->output_ports());
    this->template outputPort<1>().sender = &std::get<1>(flowNode_->output_ports());
    registerPreparationCallback([this] {
      for (auto& warned : warnedAboutDrop_) warned.store(false);
      droppedItems_.store(0);
    });
  }

  /// Items of the current run that no successor took.
  std::uint64_t getNumDroppedItems() const { return droppedItems_.load(); }

  /// Declares that items routed to `port` (0 or 1) may end there: the body's choice means that
  /// nothing more is to be done with them, so a drop on that port is no sign of a successor
  /// missing from the graph. Such drops are still counted. std::out_of_range "Index out of
  /// range." for any other port.
  void endsItemsOn(std::size_t port) {
    if (port > 1) QARN_THROW(std::out_of_range("Index out of range."));
    endPorts_[port] = true;
  }

private:
  void route(wfitem_type const& item, output_ports_type& ports) {
    auto const& payload = item.getData();
    auto handle = this->getBody();
    Body& body = *handle->body;
    std::size_t const index =
        std::apply([&body](auto const&... p) { return static_cast<std::size_t>(body.decide(std::as_const(*p)...)); }, payload);
    wfitem_type routed(payload, item);
    bool const trace = logger_.isEnabled(qarn::logging::Level::TRACE);
    ScopedLog scopedLog(logger_, qarn::logging::Level::TRACE,
                        trace ? detail::routerTraceText(getNodeName(), item.getId(), routed.getId(), index) : std::string());
    auto& port = RouterBody::getNthTupleEntry(ports, index);
    if (!port.try_put(routed)) reportDrop(routed, index);
  }

  void reportDrop(wfitem_type const& routed, std::size_t index) {
    droppedItems_.fetch_add(1);
    bool const warn = !endPorts_[index] && !warnedAboutDrop_[index].exchange(true);
    detail::logUnroutedItem(logger_, warn, getFullNodeName(), routed.getId(), index);
  }

  qarn::logging::Logger logger_;
  std::unique_ptr<tbb_node_type> flowNode_;
  std::array<std::atomic<bool>, 2> warnedAboutDrop_{};
  std::array<bool, 2> endPorts_{};  // set while the graph is built, read while it runs
  std::atomic<std::uint64_t> droppedItems_{0};
};

}  // namespace qarn::mavo
