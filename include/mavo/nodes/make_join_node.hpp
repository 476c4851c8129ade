#pragma once

#include <mavo/datatypes/item_numberer.hpp>
#include <mavo/nodes/i_top_level_workflow.hpp>
#include <mavo/nodes/join_node.hpp>
#include <mavo/nodes/ports.hpp>
#include <mavo/nodes/workflow.hpp>

#include <boost/mpl/vector.hpp>

#include <cstddef>
#include <memory>
#include <tuple>
#include <type_traits>
#include <utility>

namespace qarn::mavo::join_split {

namespace detail {

template <class Payload>
struct TypelistOfPayload;

template <class... T>
struct TypelistOfPayload<std::tuple<std::shared_ptr<T>...>> {
  using type = boost::mpl::vector<T...>;
};

/// The type list carried by output port P of a node of type Source.
template <std::size_t P, class Source>
using OutputTypelist = typename TypelistOfPayload<
    typename std::decay_t<decltype(std::declval<Source&>().template outputPort<P>())>::item_type::PayloadType>::type;

template <std::size_t... Ports, class Join, class... Sources, std::size_t... I>
void connectSources(Join& join, std::index_sequence<I...>, Sources&... sources) {
  (ports_details::makeEdge<Ports, I>(&sources, &join), ...);
}

}  // namespace detail

/// A new TagMatching join keyed by `numberer` whose port i is already connected to output port
/// Ports[i] of sources[i]. The same source may appear several times with different ports. The
/// caller adds the node to a workflow (addChild).
template <std::size_t... Ports, std::size_t... I, class... Sources>
auto makeJoinNode(ITopLevelWorkflow& topLevelWorkflow, ItemNumberer& numberer, std::integer_sequence<std::size_t, I...> ports,
                  Sources&... sources) {
  static_assert(sizeof...(Ports) == sizeof...(Sources) && sizeof...(I) == sizeof...(Sources),
                "one output port index and one port number per source");
  using join_type = JoinNode<TagMatching, detail::OutputTypelist<Ports, Sources>...>;
  auto join = std::make_unique<join_type>(topLevelWorkflow, numberer);
  detail::connectSources<Ports...>(*join, ports, sources...);
  return join;
}

/// makeJoinNode with port i of the join fed by output port Ports[i] of sources[i], added to
/// `parent` under a generated name (addChild); returns the added join.
template <std::size_t... Ports, class... Sources>
auto& addJoinNode(Workflow& parent, ItemNumberer& numberer, Sources&... sources) {
  auto join = makeJoinNode<Ports...>(parent.getTopLevelWorkflow(), numberer, std::index_sequence_for<Sources...>{}, sources...);
  auto& added = *join;
  parent.addChild(std::move(join));
  return added;
}

}  // namespace qarn::mavo::join_split
