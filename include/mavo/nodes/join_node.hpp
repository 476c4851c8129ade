#pragma once

#include <mavo/datatypes/item_numberer.hpp>
#include <mavo/datatypes/workflow_item.hpp>
#include <mavo/nodes/i_top_level_workflow.hpp>
#include <mavo/nodes/internal/join_port_queue.hpp>
#include <mavo/nodes/internal/typelist_concat.hpp>
#include <mavo/nodes/node.hpp>
#include <mavo/nodes/ports.hpp>

#include <qarn/logging/logger.hpp>

#include <oneapi/tbb/flow_graph.h>

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <exception>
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

/// Logs how many items a join node still held when a run ended, with some of their keys: at WARN,
/// or at DEBUG for a join that closes one of several alternative paths (`expected`), where the
/// items of the paths not taken stay unmatched by design, and after a run that was cancelled
/// (`cancelled`: stopped, or aborted by an event), whose partners were never made: a user can do
/// nothing about those, the run's own failure says what went wrong.
void logUnmatchedJoinItems(qarn::logging::Logger& logger, std::string const& nodeName, std::size_t count,
                           std::vector<std::size_t> const& keys, bool keyed, bool expected = false,
                           bool cancelled = false);

}  // namespace detail

/// Brings the items of N >= 2 streams together into one item carrying all their payloads: port
/// 0's payload objects first, then port 1's, and so on (shared, never copied), with a fresh
/// identity and the union of the input tags (on equal names the lowest port wins).
///
/// Items wait at their port until every other port holds a partner: one with the same item
/// number (TagMatching) or simply the next one in arrival order (Queueing). Several items of one
/// key at one port are paired in arrival order. Items still waiting when a run ends are logged
/// with their count and keys (at WARN, or at DEBUG on an alternative path), then released; the
/// next run starts empty.
///
/// An item is filed in the thread that delivers it (no task of its own), so items delivered one
/// after another keep their order. A complete tuple is merged and sent on in a task of its own:
/// the flow graph delivers an item while holding its sender's lock, and work done in place would
/// hold that lock (every item of one sender would be matched and merged one after another).
/// TagMatching keys are spread over shards, each with its own lock, so items of different
/// numbers are matched at the same time; a Queueing join keeps one queue per port under one
/// lock. A failure (an item without the numberer's tag or without payload) cancels
/// the run, which then ends with that error.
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

  /// Declares that the join closes one of several alternative paths of its workflow (a router
  /// sends each item down one of them): items that the other paths sent it stay unmatched in
  /// every run, which is then no sign of trouble and is logged at DEBUG instead of WARN.
  void setOnAlternativePath(bool onAlternativePath) { onAlternativePath_ = onAlternativePath; }
  bool isOnAlternativePath() const { return onAlternativePath_; }

  /// Items waiting for partners now.
  std::size_t getNumWaitingItems() const {
    std::size_t count = 0;
    for (Shard const& shard : shards_) {
      std::lock_guard<std::mutex> lock(shard.mutex);
      count += shard.waiting;
    }
    return count;
  }

  /// The merged item of one tuple of partners (item of port 0 first).
  output_wfitem_type mergeData(input_tuple_type const& items) const { return mergeData(items, std::index_sequence_for<Ls...>{}); }

private:
  /// The items of one key (or of the whole node, for Queueing): one queue per port.
  struct Slots {
    std::tuple<detail::JoinPortQueue<ItemOf<Ls>>...> queues;
    std::size_t filledPorts = 0;
  };
  /// The keys of one shard and their lock; a shard per cache line, so that shards in use on
  /// different threads do not share one.
  struct alignas(64) Shard {
    mutable std::mutex mutex;
    std::unordered_map<std::size_t, Slots> keyed;
    std::size_t waiting = 0;  // items in `keyed`
  };
  static constexpr std::size_t kShards = policy == TagMatching ? 64 : 1;

  /// One stage per port, run in the delivering thread: it files the item under its shard's lock
  /// (items delivered one after another keep their order) and, once the partners are there,
  /// hands the tuple straight to the rewrap stage (its output port stays unconnected: a put
  /// through it would take that port's lock, one for every thread that completes a tuple).
  template <std::size_t I>
  using port_stage_type = tbb::flow::multifunction_node<ItemOf<typename std::tuple_element<I, std::tuple<Ls...>>::type>,
                                                        std::tuple<input_tuple_type>, tbb::flow::queueing_lightweight>;
  /// Merges a tuple in a task of its own, any number at once, outside the lock of the sender
  /// that delivered its last item; a merge that fails (an item without payload) sends nothing
  /// and fails the run.
  using rewrap_stage_type = tbb::flow::multifunction_node<input_tuple_type, std::tuple<output_wfitem_type>, tbb::flow::queueing>;
  template <class Seq>
  struct StagesOf;
  template <std::size_t... I>
  struct StagesOf<std::index_sequence<I...>> {
    using type = std::tuple<std::unique_ptr<port_stage_type<I>>...>;
  };

  void commonConstruction(ITopLevelWorkflow& topLevelWorkflow) {
    tbb::flow::graph& graph = topLevelWorkflow.get_tbb_flow_graph();
    rewrap_ = std::make_unique<rewrap_stage_type>(
        graph, tbb::flow::unlimited,
        [this](input_tuple_type const& partners, typename rewrap_stage_type::output_ports_type& ports) noexcept {
          try {
            std::get<0>(ports).try_put(mergeData(partners));
          } catch (...) {
            failRun(std::current_exception());
          }
        });
    makeStages(graph, std::index_sequence_for<Ls...>{});
    this->template outputPort<0>().sender = &tbb::flow::output_port<0>(*rewrap_);
    registerPreparationCallback([this] {
      clearWaiting();
      failure_ = nullptr;
      failed_.store(false);
    });
    registerRunEndCallback([this] {
      reportWaiting();
      if (failed_.load()) std::rethrow_exception(failure_);
    });
  }

  template <std::size_t... I>
  void makeStages(tbb::flow::graph& graph, std::index_sequence<I...>) {
    ((std::get<I>(stages_) = std::make_unique<port_stage_type<I>>(
          graph, tbb::flow::unlimited,
          [this](auto const& item, typename port_stage_type<I>::output_ports_type&) noexcept { this->template arrive<I>(item); }),
      this->template inputPort<I>().receiver = std::get<I>(stages_).get()),
     ...);
  }

  /// The shard of a key: the high bits of a multiplicative hash, so that consecutive item
  /// numbers fall on different shards.
  static std::size_t shardOf(std::size_t key) {
    if constexpr (kShards == 1) {
      return 0;
    } else {
      return static_cast<std::size_t>((static_cast<std::uint64_t>(key) * 0x9E3779B97F4A7C15ull) >> 58);
    }
  }
  static_assert(kShards == 1 || kShards == 64, "shardOf keeps six bits");

  /// One item at port I: keep it, and send the tuple of partners on when they are all there.
  /// It runs inside the sender's own call (the flow graph runs a lightweight stage whose body
  /// cannot throw in place), so it must not throw: a failure, such as an item without the
  /// numberer's tag, cancels the run and is rethrown when the run ends.
  template <std::size_t I, class Item>
  void arrive(Item const& item) noexcept {
    try {
      std::size_t key = 0;
      if constexpr (policy == TagMatching) key = keyFunction_(item);
      std::optional<input_tuple_type> partners;
      {
        Shard& shard = shards_[shardOf(key)];
        std::lock_guard<std::mutex> lock(shard.mutex);
        auto found = shard.keyed.try_emplace(key).first;
        Slots& slots = found->second;
        auto& queue = std::get<I>(slots.queues);
        bool const wasEmpty = queue.empty();
        queue.push(item);
        if (wasEmpty) ++slots.filledPorts;
        if (slots.filledPorts == N) {
          partners.emplace(takeFronts(slots, std::index_sequence_for<Ls...>{}));
          if (policy == TagMatching && slots.filledPorts == 0) shard.keyed.erase(found);
          shard.waiting -= N - 1;
        } else {
          ++shard.waiting;
        }
      }
      if (partners) rewrap_->try_put(*partners);
    } catch (...) {
      failRun(std::current_exception());
    }
  }

  /// Keeps the first failure of the run and cancels the run; the failure leaves at its end.
  void failRun(std::exception_ptr failure) noexcept {
    if (!failed_.exchange(true)) failure_ = std::move(failure);
    getTopLevelWorkflow().get_tbb_flow_graph().cancel();
  }

  template <std::size_t... I>
  static input_tuple_type takeFronts(Slots& slots, std::index_sequence<I...>) {
    input_tuple_type fronts(std::get<I>(slots.queues).take()...);
    ((slots.filledPorts -= std::get<I>(slots.queues).empty() ? 1 : 0), ...);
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

  /// Only while no item arrives (before a run, after its end).
  void clearWaiting() {
    for (Shard& shard : shards_) {
      std::lock_guard<std::mutex> lock(shard.mutex);
      shard.keyed.clear();
      shard.waiting = 0;
    }
  }

  void reportWaiting() {
    std::vector<std::size_t> keys;
    std::size_t count = 0;
    for (Shard const& shard : shards_) {
      std::lock_guard<std::mutex> lock(shard.mutex);
      count += shard.waiting;
      for (auto const& entry : shard.keyed) keys.push_back(entry.first);
    }
    if (count > 0) {
      detail::logUnmatchedJoinItems(getTopLevelWorkflow().getLogger(), getFullNodeName(), count, keys, policy == TagMatching,
                                    onAlternativePath_, getTopLevelWorkflow().get_tbb_flow_graph().is_cancelled());
    }
    clearWaiting();
  }

  key_function_type keyFunction_;
  bool onAlternativePath_ = false;
  std::array<Shard, kShards> shards_;
  std::atomic<bool> failed_{false};
  std::exception_ptr failure_;  // written once by the first failure, read after the run
  std::unique_ptr<rewrap_stage_type> rewrap_;
  typename StagesOf<std::index_sequence_for<Ls...>>::type stages_;
};

}  // namespace qarn::mavo
