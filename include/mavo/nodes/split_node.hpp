#pragma once

#include <mavo/datatypes/item_numberer.hpp>
#include <mavo/datatypes/workflow_item.hpp>
#include <mavo/nodes/i_top_level_workflow.hpp>
#include <mavo/nodes/internal/typelist_concat.hpp>
#include <mavo/nodes/node.hpp>
#include <mavo/nodes/ports.hpp>

#include <qarn/logging/logger.hpp>

#include <boost/mpl/size.hpp>

#include <oneapi/tbb/flow_graph.h>

#include <cstddef>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <tuple>
#include <utility>

namespace qarn::mavo {

/// Sends one item per output port for every input item: port i gets the payload elements of
/// type list i (shared with the input, never copied), a fresh identity and a copy of all input
/// tags plus the split number, the node's own numbering of its inputs under its numberer tag,
/// the same on all outputs of one input. Any number of inputs are split at once.
template <class... Ls>
class SplitNode : public Inputs<detail::ConcatTypelistsT<Ls...>>, public Outputs<Ls...>, public Node, public ItemNumberer {
  static_assert(sizeof...(Ls) >= 2, "a split node has two or more output ports");

public:
  static constexpr std::size_t N = sizeof...(Ls);
  using input_typelist = detail::ConcatTypelistsT<Ls...>;
  using input_wfitem_type = ItemOf<input_typelist>;
  using output_tuple_type = std::tuple<ItemOf<Ls>...>;
  using tbb_node_type = tbb::flow::multifunction_node<input_wfitem_type, output_tuple_type, tbb::flow::queueing>;

  explicit SplitNode(ITopLevelWorkflow& topLevelWorkflow)
      : Node(topLevelWorkflow, ""),
        stage_(std::make_unique<tbb_node_type>(topLevelWorkflow.get_tbb_flow_graph(), tbb::flow::unlimited,
                                               [this](input_wfitem_type const& item, typename tbb_node_type::output_ports_type& ports) {
                                                 splitPacket(item, ports, std::index_sequence_for<Ls...>{});
                                               })) {
    this->template inputPort<0>().receiver = stage_.get();
    setOutputPorts(std::index_sequence_for<Ls...>{});
  }

  /// Splits one item and puts the parts to the output ports, port 0 first.
  template <std::size_t... I>
  void splitPacket(input_wfitem_type const& item, typename tbb_node_type::output_ports_type& ports, std::index_sequence<I...>) {
    std::size_t const splitNumber = getNextFreeNumber();
    qarn::logging::Logger& logger = getTopLevelWorkflow().getLogger();
    std::optional<std::ostringstream> text;
    if (logger.isEnabled(qarn::logging::Level::TRACE)) {
      text.emplace();
      *text << "SplitNode '" << getNodeName() << "': input item = " << item.getId();
    }
    auto const& payload = item.getData();
    (putPart<I>(item, payload, splitNumber, ports, text), ...);
    if (text) {
      *text << ".";
      if (logger.isEnabled(qarn::logging::Level::TRACE)) qarn::logging::LoggerStream(logger, qarn::logging::Level::TRACE) << text->str();
    }
  }

private:
  template <std::size_t I>
  using list_at = typename std::tuple_element<I, std::tuple<Ls...>>::type;

  template <std::size_t... I>
  void setOutputPorts(std::index_sequence<I...>) {
    ((this->template outputPort<I>().sender = &std::get<I>(stage_->output_ports())), ...);
  }

  template <std::size_t I, class Payload>
  void putPart(input_wfitem_type const& item, Payload const& payload, std::size_t splitNumber,
               typename tbb_node_type::output_ports_type& ports, std::optional<std::ostringstream>& text) {
    constexpr std::size_t offset = detail::typelistOffset<I, Ls...>();
    constexpr std::size_t count = boost::mpl::size<list_at<I>>::value;
    ItemOf<list_at<I>> part(detail::subTuple<offset>(payload, std::make_index_sequence<count>{}), item);
    if (text) *text << ", output item #" << I << " = " << part.getId();
    part.setTag(getTagString(), splitNumber);
    std::get<I>(ports).try_put(part);
  }

  std::unique_ptr<tbb_node_type> stage_;
};

}  // namespace qarn::mavo
