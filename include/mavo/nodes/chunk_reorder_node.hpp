#pragma once

#include <mavo/datatypes/item_numberer.hpp>
#include <mavo/datatypes/taggable.hpp>
#include <mavo/datatypes/workflow_item.hpp>
#include <mavo/nodes/chunk_information.hpp>
#include <mavo/nodes/i_top_level_workflow.hpp>
#include <mavo/nodes/node.hpp>
#include <mavo/nodes/ports.hpp>

#include <qarn/logging/logger.hpp>

#include <oneapi/tbb/flow_graph.h>

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace qarn::mavo {

namespace detail {

/// The chunk information a chunk producer put on the item under `tagName`; null when the item
/// carries none (or a value of another type) under that name.
ChunkInformation const* chunkInformationOf(Taggable const& item, std::string const& tagName);

/// Logs at WARN that the chunks `missing` (pairs of stream and chunk number) never reached the
/// reorder node `nodeName` in a run that was not cancelled, so that `released` held chunks went
/// on without them.
void reportMissingChunks(qarn::logging::Logger& logger, std::string const& nodeName,
                         std::vector<std::pair<std::size_t, std::size_t>> const& missing, std::size_t released);

}  // namespace detail

/// Puts the chunks of every chunk stream of one chunk producer back into the order of the stream:
/// items that reach it in any order (several chunks worked on at once upstream) leave it in the
/// order of their chunk number (ChunkInformation under the producer's numberer tag), each
/// stream on its own. An item that comes before its turn is held until every earlier chunk of
/// its stream has gone on; items without the producer's chunk information pass at once. Items
/// pass unchanged (same identity, payload and tags).
///
/// The producer hands its chunks out through its limiter in chunk order, so when the chunks'
/// done signals release that limiter, every chunk held here lets the earlier ones of its stream
/// pass the limiter before it: the chunk it waits for is in flight and never waits for a slot
/// that held chunks use. So no more chunks are held than the limiter lets into the graph.
///
/// A chunk that never comes (dropped upstream) keeps the later chunks of its stream held until
/// the graph has no work left. Then passHeldChunks sends them on in order, with a WARN line naming
/// the missing numbers, as if the missing chunks had come: later chunks of the stream follow them
/// in order. Held chunks use slots of the producer's limiter, which a dropped chunk never gives
/// back, so the producer may have stopped for want of slots: call passHeldChunks from a run-end
/// callback that runs before the producer's own (the parent's), so that the freed slots let it
/// read the rest of its streams. The node's own run-end callback does the same as a fallback, then
/// forgets every stream. In a cancelled run held chunks are dropped. A stream is forgotten once
/// its last chunk has gone on; every run starts empty.
template <class L>
class ChunkReorderNode : public Node, public Inputs<L>, public Outputs<L> {
public:
  using wfitem_type = ItemOf<L>;

  /// `producer` is the chunk producer's numberer (its tag names the chunk information); only its
  /// tag name is kept.
  ChunkReorderNode(ITopLevelWorkflow& topLevelWorkflow, ItemNumberer const& producer)
      : Node(topLevelWorkflow, ""),
        tagName_(producer.getTagString()),
        output_(std::make_unique<tbb::flow::broadcast_node<wfitem_type>>(topLevelWorkflow.get_tbb_flow_graph())),
        input_(std::make_unique<tbb::flow::function_node<wfitem_type, tbb::flow::continue_msg, tbb::flow::queueing>>(
            topLevelWorkflow.get_tbb_flow_graph(), 1,
            [this](wfitem_type const& item) {
              arrive(item);
              return tbb::flow::continue_msg();
            })) {
    this->template inputPort<0>().receiver = input_.get();
    this->template outputPort<0>().sender = output_.get();
    registerPreparationCallback([this] {
      std::lock_guard<std::mutex> lock(mutex_);
      streams_.clear();
    });
    registerRunEndCallback([this] { endRun(); });
  }

  /// Only while the graph is idle: passes every held chunk on, in order, and waits for the graph,
  /// until nothing is held any more; nothing in a cancelled run.
  void passHeldChunks() {
    tbb::flow::graph& graph = getTopLevelWorkflow().get_tbb_flow_graph();
    while (!graph.is_cancelled() && passHeldChunksOnce()) graph.wait_for_all();
  }

  /// Items held now, of all streams.
  std::size_t getNumHeldItems() const {
    std::lock_guard<std::mutex> lock(mutex_);
    std::size_t count = 0;
    for (auto const& entry : streams_) count += entry.second.held.size();
    return count;
  }

private:
  struct Held {
    wfitem_type item;
    bool last = false;
  };
  struct Stream {
    std::size_t next = 0;
    std::map<std::size_t, Held> held;
  };

  /// Serial: the items leave in the order of the puts made here.
  void arrive(wfitem_type const& item) {
    ChunkInformation const* info = detail::chunkInformationOf(item, tagName_);
    if (info == nullptr) {
      output_->try_put(item);
      return;
    }
    std::lock_guard<std::mutex> lock(mutex_);
    auto const found = streams_.try_emplace(info->chunkOriginId).first;
    Stream& stream = found->second;
    if (info->chunkIndex > stream.next) {
      // A number held already (sent twice) has no turn of its own: it goes on at once.
      if (!stream.held.emplace(info->chunkIndex, Held{item, info->isLast}).second) output_->try_put(item);
      return;
    }
    output_->try_put(item);
    // A number whose turn has passed (sent twice) cannot come in order any more; it changes nothing.
    if (info->chunkIndex < stream.next) return;
    bool ended = info->isLast;
    ++stream.next;
    for (auto next = stream.held.begin(); next != stream.held.end() && next->first == stream.next; next = stream.held.erase(next)) {
      output_->try_put(next->second.item);
      ended = next->second.last;
      ++stream.next;
    }
    if (ended && stream.held.empty()) streams_.erase(found);
  }

  /// Graph idle: held chunks wait for chunks that will not come. Sends them on as if those had
  /// come; true when there were any.
  bool passHeldChunksOnce() {
    std::vector<std::pair<std::size_t, std::size_t>> missing;
    std::size_t released = 0;
    // Sent under the lock: the first chunk sent makes the graph busy again, and a chunk arriving
    // meanwhile must not overtake the later ones sent here.
    std::lock_guard<std::mutex> lock(mutex_);
    for (auto stream = streams_.begin(); stream != streams_.end();) {
      bool ended = false;
      for (auto& [index, held] : stream->second.held) {
        for (std::size_t expected = stream->second.next; expected < index; ++expected) missing.emplace_back(stream->first, expected);
        stream->second.next = index + 1;
        ended = held.last;
        output_->try_put(held.item);
        ++released;
      }
      stream->second.held.clear();
      stream = ended ? streams_.erase(stream) : std::next(stream);
    }
    if (released > 0) detail::reportMissingChunks(getTopLevelWorkflow().getLogger(), getFullNodeName(), missing, released);
    return released > 0;
  }

  void endRun() {
    passHeldChunks();
    std::lock_guard<std::mutex> lock(mutex_);
    streams_.clear();
  }

  std::string tagName_;
  mutable std::mutex mutex_;
  std::map<std::size_t, Stream> streams_;
  std::unique_ptr<tbb::flow::broadcast_node<wfitem_type>> output_;
  std::unique_ptr<tbb::flow::function_node<wfitem_type, tbb::flow::continue_msg, tbb::flow::queueing>> input_;
};

}  // namespace qarn::mavo
