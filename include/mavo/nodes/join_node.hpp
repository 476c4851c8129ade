#pragma once

#include <mavo/datatypes/item_numberer.hpp>
#include <mavo/datatypes/workflow_item.hpp>
#include <mavo/nodes/i_top_level_workflow.hpp>
#include <mavo/nodes/internal/typelist_concat.hpp>
#include <mavo/nodes/node.hpp>
#include <mavo/nodes/ports.hpp>

#include <qarn/logging/logger.hpp>

#include <oneapi/tbb/flow_graph.h>

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>
#include <tuple>
#include <unordered_map>
#include <utility>
#include <vector>

namespace qarn::mavo {

/// How a join node pairs the items of its ports.
enum JoinNodePolicy {
  /// Items with the same number of one ItemNumberer are joined.
  TagMatching = 0,
  /// The first waiting item of every port is joined with the first of every other port.
  Queueing = 1
};

namespace detail {

/// Logs at WARN how many items a join node still held when a run ended, with some of their keys.
void logUnmatchedJoinItems(qarn::logging::Logger& logger, std::string const& nodeName, std::size_t count,
                           std::vector<std::size_t> const& keys, bool keyed);

}  // namespace detail

/// Brings the items of N >= 2 streams together into one item carrying all their payloads: port
/// 0's payload objects first, then port 1's, and so on (shared, never copied), with a fresh
/// identity and the union of the input tags (on equal names the lowest port wins).
///
/// Items wait at their port until every other port holds a partner: one with the same item
/// number (TagMatching) or simply the next one in arrival order (Queueing). Several items of one
/// key at one port are paired in arrival order. Items still waiting when a run ends are logged
/// with their count and keys, then released; the next run starts empty.
template <JoinNodePolicy policy, class... Ls>
class JoinNode : public Inputs<Ls...>, public Outputs<detail::ConcatTypelistsT<Ls...>>, public Node {
  static_assert(sizeof...(Ls) >= 2, "a join node has two or more ports");

public:
  static constexpr std::size_t N = sizeof...(Ls);
  using output_typelist = detail::ConcatTypelistsT<Ls...>;
  using output_wfitem_type = ItemOf<output_typelist>;
  using input_tuple_type = std::tuple<ItemOf<Ls>...>;
  using key_function_type = std::function<std::size_t(Taggable const&)>;

  /// A TagMatching join keyed by `numberer`'s numbers; the numberer must outlive the node.
  JoinNode(ITopLevelWorkflow& topLevelWorkflow, ItemNumberer& numberer)
    requires(policy == TagMatching)
      : Node(topLevelWorkflow, ""), keyFunction_(numberer.getNumberFunction()) {
    commonConstruction(topLevelWorkflow);
  }

  /// A Queueing join.
  explicit JoinNode(ITopLevelWorkflow& topLevelWorkflow)
    requires(policy == Queueing)
      : Node(topLevelWorkflow, "") {
    commonConstruction(topLevelWorkflow);
  }

  /// Items waiting for partners now.
  std::size_t getNumWaitingItems() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return waiting_;
  }

  /// The merged item of one tuple of partners (item of port 0 first).
  output_wfitem_type mergeData(input_tuple_type const& items) const { return mergeData(items, std::index_sequence_for<Ls...>{}); }

private:
  /// The items of one key (or of the whole node, for Queueing): one queue per port.
  struct Slots {
    std::tuple<std::deque<ItemOf<Ls>>...> queues;
    std::size_t filledPorts = 0;
  };
  /// One serial stage per port keeps the port's arrival order; it only files the item and, once
  /// its partners are there, hands the tuple to the rewrap stage, which merges concurrently.
  template <std::size_t I>
  using port_stage_type = tbb::flow::multifunction_node<ItemOf<typename std::tuple_element<I, std::tuple<Ls...>>::type>,
                                                        std::tuple<input_tuple_type>, tbb::flow::queueing>;
  using rewrap_stage_type = tbb::flow::function_node<input_tuple_type, output_wfitem_type, tbb::flow::queueing>;
  template <class Seq>
  struct StagesOf;
  template <std::size_t... I>
  struct StagesOf<std::index_sequence<I...>> {
    using type = std::tuple<std::unique_ptr<port_stage_type<I>>...>;
  };

  void commonConstruction(ITopLevelWorkflow& topLevelWorkflow) {
    tbb::flow::graph& graph = topLevelWorkflow.get_tbb_flow_graph();
    rewrap_ = std::make_unique<rewrap_stage_type>(graph, tbb::flow::unlimited,
                                                  [this](input_tuple_type const& partners) { return mergeData(partners); });
    makeStages(graph, std::index_sequence_for<Ls...>{});
    this->template outputPort<0>().sender = rewrap_.get();
    registerPreparationCallback([this] { clearWaiting(); });
    registerRunEndCallback([this] { reportWaiting(); });
  }

  template <std::size_t... I>
  void makeStages(tbb::flow::graph& graph, std::index_sequence<I...>) {
    ((std::get<I>(stages_) = std::make_unique<port_stage_type<I>>(
          graph, 1,
          [this](auto const& item, typename port_stage_type<I>::output_ports_type& ports) { arrive<I>(item, std::get<0>(ports)); }),
      tbb::flow::make_edge(tbb::flow::output_port<0>(*std::get<I>(stages_)), *rewrap_),
      this->template inputPort<I>().receiver = std::get<I>(stages_).get()),
     ...);
  }

  /// One item at port I: keep it, and send the merged item when its partners are all there.
  template <std::size_t I, class Item, class Port>
  void arrive(Item const& item, Port& toRewrap) {
    std::size_t key = 0;
    if constexpr (policy == TagMatching) key = keyFunction_(item);  // may throw: the run fails
    std::optional<input_tuple_type> partners;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      Slots& slots = policy == TagMatching ? keyed_[key] : queued_;
      auto& queue = std::get<I>(slots.queues);
      if (queue.empty()) ++slots.filledPorts;
      queue.push_back(item);
      ++waiting_;
      if (slots.filledPorts == N) {
        partners.emplace(takeFronts(slots, std::index_sequence_for<Ls...>{}));
        waiting_ -= N;
        if (policy == TagMatching && slots.filledPorts == 0) keyed_.erase(key);
      }
    }
    if (partners) toRewrap.try_put(*partners);
  }

  template <std::size_t... I>
  static input_tuple_type takeFronts(Slots& slots, std::index_sequence<I...>) {
    input_tuple_type fronts(std::move(std::get<I>(slots.queues).front())...);
    ((std::get<I>(slots.queues).pop_front(), slots.filledPorts -= std::get<I>(slots.queues).empty() ? 1 : 0), ...);
    return fronts;
  }

  template <std::size_t... I>
  output_wfitem_type mergeData(input_tuple_type const& items, std::index_sequence<I...>) const {
    output_wfitem_type merged(std::tuple_cat(std::get<I>(items).getData()...));
    (merged.mergeTags(std::get<I>(items)), ...);
    qarn::logging::Logger& logger = getTopLevelWorkflow().getLogger();
    if (logger.isEnabled(qarn::logging::Level::TRACE)) {
      qarn::logging::LoggerStream(logger, qarn::logging::Level::TRACE)
          << "JoinNode '" << getNodeName() << "': " << logItemIds(items, std::index_sequence<I...>{})
          << "output item = " << merged.getId() << ".";
    }
    return merged;
  }

  template <std::size_t... I>
  static std::string logItemIds(input_tuple_type const& items, std::index_sequence<I...>) {
    std::ostringstream text;
    ((text << "input item #" << I << " = " << std::get<I>(items).getId() << ", "), ...);
    return text.str();
  }

  void clearWaiting() {
    std::lock_guard<std::mutex> lock(mutex_);
    keyed_.clear();
    queued_ = Slots();
    waiting_ = 0;
  }

  void reportWaiting() {
    std::vector<std::size_t> keys;
    std::size_t count = 0;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      count = waiting_;
      for (auto const& entry : keyed_) keys.push_back(entry.first);
    }
    if (count > 0) detail::logUnmatchedJoinItems(getTopLevelWorkflow().getLogger(), getFullNodeName(), count, keys, policy == TagMatching);
    clearWaiting();
  }

  key_function_type keyFunction_;
  mutable std::mutex mutex_;
  std::unordered_map<std::size_t, Slots> keyed_;
  Slots queued_;
  std::size_t waiting_ = 0;
  std::unique_ptr<rewrap_stage_type> rewrap_;
  typename StagesOf<std::index_sequence_for<Ls...>>::type stages_;
};

}  // namespace qarn::mavo
