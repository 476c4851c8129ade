#pragma once

#include <mavo/nodes/i_continue_notifier.hpp>
#include <mavo/nodes/i_limiter_node.hpp>
#include <mavo/nodes/i_top_level_workflow.hpp>
#include <mavo/nodes/node.hpp>

#include <oneapi/tbb/flow_graph.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <tuple>
#include <utility>

namespace qarn::mavo {

namespace detail {

template <class Seq>
struct ContinueTuple;

template <std::size_t I>
using ContinueOf = tbb::flow::continue_msg;

template <std::size_t... I>
struct ContinueTuple<std::index_sequence<I...>> {
  using type = std::tuple<ContinueOf<I>...>;
};

}  // namespace detail

/// Frees one slot of a limiter each time all N sinks have finished one more item: the k-th
/// continue message reaches the limiter's decrement port once every sink has signalled at least
/// k times; surplus signals of faster sinks wait.
///
/// Contract: every connected sink must send exactly one done signal per item it receives,
/// whatever became of the item (consumed, its event handled as Continue, SuppressOutput or
/// AbortWorkflow, or the writer disabled and doing nothing); SinkNode does. A sink that stays
/// silent for an item withholds that slot for good, and the limiter upstream then admits no
/// more than its limit: the run stalls once the limit is used up.
template <std::size_t N>
class MultiLimiter : public Node {
  static_assert(N >= 1, "a multi-limiter collects the signals of at least one sink");

public:
  using signals_type = typename detail::ContinueTuple<std::make_index_sequence<N>>::type;
  using join_type = tbb::flow::join_node<signals_type, tbb::flow::reserving>;
  using split_type = tbb::flow::split_node<signals_type>;

  explicit MultiLimiter(ITopLevelWorkflow& topLevelWorkflow)
      : Node(topLevelWorkflow, ""),
        join_(std::make_unique<join_type>(topLevelWorkflow.get_tbb_flow_graph())),
        split_(std::make_unique<split_type>(topLevelWorkflow.get_tbb_flow_graph())) {
    tbb::flow::make_edge(*join_, *split_);
  }

  ~MultiLimiter() override {
    for (std::size_t p = N; p-- > 0;) buffers_[p].reset();
  }

  /// Connects a sink's done signals to port NPort; ports are connected 0, 1, ..., N-1 in order.
  template <std::size_t NPort>
  void connectSink(IContinueNotifier& sink) {
    static_assert(NPort < N, "no such port");
    if (numConnected_ > N - 1) {
      throw std::runtime_error("Number of connected sink nodes (=" + std::to_string(numConnected_) + ") cannot be > N (N=" +
                               std::to_string(N) + ")");
    }
    if (numConnected_ != NPort) {
      throw std::runtime_error("Must connect limiter system in order of ports. (numConnected = " + std::to_string(numConnected_) +
                               ", NPort = " + std::to_string(NPort) + ")");
    }
    auto buffer = std::make_unique<tbb::flow::buffer_node<tbb::flow::continue_msg>>(getTopLevelWorkflow().get_tbb_flow_graph());
    tbb::flow::make_edge(sink.continue_msg_port(), *buffer);
    tbb::flow::make_edge(*buffer, tbb::flow::input_port<NPort>(*join_));
    buffers_[NPort] = std::move(buffer);
    ++numConnected_;
  }

  /// Connects the combined signal to the limiter's decrement port; all N sinks must be connected.
  void connectToLimiter(ILimiterNode& limiter) {
    if (numConnected_ != N) {
      throw std::runtime_error("Number of connected sink nodes (=" + std::to_string(numConnected_) + ") must be equal to N=" +
                               std::to_string(N));
    }
    tbb::flow::make_edge(tbb::flow::output_port<0>(*split_), limiter.decrement_port());
  }

  std::uint64_t getNumConnected() const { return numConnected_; }

private:
  std::unique_ptr<join_type> join_;
  std::unique_ptr<split_type> split_;
  std::array<std::unique_ptr<tbb::flow::buffer_node<tbb::flow::continue_msg>>, N> buffers_;
  std::uint64_t numConnected_ = 0;
};

}  // namespace qarn::mavo
