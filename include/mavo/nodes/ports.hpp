#pragma once

#include <mavo/datatypes/workflow_item.hpp>

#include <qarn/diag/throw.hpp>

#include <oneapi/tbb/flow_graph.h>

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <tuple>
#include <type_traits>

namespace qarn::mavo {

/// One output port over the type list L: the flow-graph sender of its items (set by the owning
/// node once it has built that flow-graph node) and the number of edges made from it.
template <class L>
struct OutputPort {
  using item_type = ItemOf<L>;
  std::uint64_t edgeCount = 0;
  tbb::flow::sender<item_type>* sender = nullptr;
};

/// One input port over the type list L: the flow-graph receiver of its items and where it was
/// last connected from.
template <class L>
struct InputPort {
  using item_type = ItemOf<L>;
  bool connected = false;
  std::uint64_t const* upstreamEdgeCount = nullptr;
  tbb::flow::receiver<item_type>* receiver = nullptr;
};

/// Bookkeeping of a node's output side: edges made from any of its ports.
class OutputsBase {
public:
  std::uint64_t getNumConnections() const { return numConnections_; }
  void countConnection() { ++numConnections_; }

private:
  std::uint64_t numConnections_ = 0;
};

/// Bookkeeping of a node's input side: whether it was connected and from which outputs last.
class InputsBase {
public:
  bool isConnected() const { return connectedFrom_ != nullptr; }
  OutputsBase const* getConnectedFrom() const { return connectedFrom_; }
  void markConnectedFrom(OutputsBase const& from) { connectedFrom_ = &from; }

private:
  OutputsBase const* connectedFrom_ = nullptr;
};

/// The output ports of a node, one per type list, in order.
template <class... Ls>
class Outputs : public OutputsBase {
public:
  static constexpr std::size_t numOutputPorts = sizeof...(Ls);

  template <std::size_t N>
  auto& outputPort() {
    return std::get<N>(ports_);
  }
  template <std::size_t N>
  auto const& outputPort() const {
    return std::get<N>(ports_);
  }

private:
  std::tuple<OutputPort<Ls>...> ports_;
};

/// The input ports of a node, one per type list, in order.
template <class... Ls>
class Inputs : public InputsBase {
public:
  static constexpr std::size_t numInputPorts = sizeof...(Ls);

  template <std::size_t N>
  auto& inputPort() {
    return std::get<N>(ports_);
  }
  template <std::size_t N>
  auto const& inputPort() const {
    return std::get<N>(ports_);
  }

private:
  std::tuple<InputPort<Ls>...> ports_;
};

namespace ports_details {

/// Makes a flow-graph edge from `from` to `to`; "Can't connect ports that are nullptr." when one is null.
template <class T>
void makeEdge(tbb::flow::sender<T>* from, tbb::flow::receiver<T>* to) {
  if (from == nullptr || to == nullptr) QARN_THROW(std::runtime_error("Can't connect ports that are nullptr."));
  tbb::flow::make_edge(*from, *to);
}

/// Connects output port NFrom of `from` to input port NTo of `to` and records the edge.
/// "need non-null 'from' and 'to' arguments" for a null node; a port whose flow-graph node is not
/// built yet fails as the port form does, and nothing is recorded then.
template <std::size_t NFrom, std::size_t NTo, class TOut, class TIn>
void makeEdge(TOut* from, TIn* to) {
  if (from == nullptr || to == nullptr) QARN_THROW(std::invalid_argument("need non-null 'from' and 'to' arguments"));
  auto& out = from->template outputPort<NFrom>();
  auto& in = to->template inputPort<NTo>();
  static_assert(std::is_same_v<typename std::decay_t<decltype(out)>::item_type, typename std::decay_t<decltype(in)>::item_type>,
                "the two ports carry different item types");
  makeEdge(out.sender, in.receiver);
  ++out.edgeCount;
  in.upstreamEdgeCount = &out.edgeCount;
  in.connected = true;
  OutputsBase& outputs = *from;
  InputsBase& inputs = *to;
  outputs.countConnection();
  inputs.markConnectedFrom(outputs);
}

}  // namespace ports_details

}  // namespace qarn::mavo
