#pragma once

#include <mavo/datatypes/workflow_item.hpp>
#include <mavo/nodes/chunk_information.hpp>
#include <mavo/nodes/i_top_level_workflow.hpp>
#include <mavo/nodes/internal/body_traits.hpp>
#include <mavo/nodes/internal/generic_node_base.hpp>
#include <mavo/nodes/internal/parameterized_body_handler.hpp>
#include <mavo/nodes/internal/process_call.hpp>
#include <mavo/nodes/internal/stopwatch.hpp>
#include <mavo/nodes/node.hpp>
#include <mavo/nodes/on_destruction.hpp>
#include <mavo/nodes/ports.hpp>
#include <mavo/nodes/processing_event.hpp>
#include <mavo/nodes/scoped_log.hpp>

#include <qarn/logging/logger.hpp>

#include <oneapi/tbb/flow_graph.h>

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <utility>

namespace qarn::mavo::detail {

/// The chunk stream of one input item of a chunk producer: a source stage that asks its own body
/// for one chunk after another until the body reports itself finished. It is never placed in
/// the workflow tree: events, progress and times go to the chunk producer node that made it.
///
/// A stream that an event ends early (SuppressOutput or AbortWorkflow) after it has sent chunks
/// closes with one more chunk item, made of fresh default objects and marked last, so that
/// consumers waiting for the last chunk of the stream finish.
///
/// A body that reports delivery (`deliveredChunk()`, see ReportsChunkDelivery) makes no chunk
/// for a call that delivered nothing; when that call finished the body, the stream ends there
/// (a chunk sent before it keeps its last flag clear). So an input with nothing to read makes
/// no chunk at all.
///
/// An ended stream releases its copy of the input item and its body at once; the source stage
/// stays until the node releases the pipeline.
///
/// Progress: the stream is one item to the node's progress receiver. The fractions the body
/// reports while it reads are passed on; the fraction 1.0 is reported once, with the chunk that
/// ends the stream (or with the call that finished the body without delivering).
template <class Body>
class ChunkProducerPipeline : public Node, public Outputs<typename Body::output_typelist>, public SerialParameterizedBodyHandler<Body> {
public:
  using input_item_type = ItemOf<typename Body::input_typelist>;
  using chunk_item_type = ItemOf<typename Body::output_typelist>;
  using output_payload_type = PayloadTuple<typename Body::output_typelist>;
  using TimeRecorder = std::function<void(std::chrono::duration<double>&)>;

  ChunkProducerPipeline(ITopLevelWorkflow& topLevelWorkflow, GenericNodeBase& owner, std::size_t chunkOriginId,
                        input_item_type const& inputItem, std::string tagName)
      : Node(topLevelWorkflow, "ChunkProducerPipeline"),
        owner_(owner),
        source_(topLevelWorkflow.get_tbb_flow_graph(),
                [this](tbb::flow_control& control) {
                  chunk_item_type chunk;
                  if (!produceChunk(chunk)) control.stop();
                  return chunk;
                }),
        chunkOriginId_(chunkOriginId),
        inputItem_(inputItem),
        tagName_(std::move(tagName)) {
    this->template outputPort<0>().sender = &source_;
  }

  /// Starts the stream with a new body.
  void startSending() override {
    this->discardBody();
    source_.activate();
  }

  void setTimeRecorder(TimeRecorder recorder) { timeRecorder_ = std::move(recorder); }
  tbb::flow::input_node<chunk_item_type>& sourceStage() { return source_; }

  /// Fills `chunk` with the next chunk; false once the stream has ended.
  bool produceChunk(chunk_item_type& chunk) {
    if (ended_) {
      this->discardBody();  // a stream cut short by an event still held it
      return false;
    }
    qarn::logging::Logger& logger = getTopLevelWorkflow().getLogger();
    auto handle = this->getBody();
    Body& body = *handle->body;
    if (body.isFinished()) {
      if (logger.isEnabled(qarn::logging::Level::TRACE)) {
        std::ostringstream text;
        text << "Last call for '" << getNodeName() << "#" << static_cast<void const*>(this) << "'";
        logger.log(qarn::logging::Level::TRACE, text.str().c_str());
      }
      body.reset();
      handle.reset();
      this->discardBody();
      endStream();
      return false;
    }
    while (true) {
      Stopwatch stopwatch;
      output_payload_type out = make_output_tuple<output_payload_type>();
      chunk = chunk_item_type();
      chunk.setData(out);
      chunk.mergeTags(inputItem_);
      auto callback = owner_.createCallback(chunk);
      handCallbackTo(body, callback.get());
      OnDestruction withdrawCallback([&body] { handCallbackTo(body, static_cast<IAlgorithmCallback*>(nullptr)); });
      ScopedLog scopedLog(logger, qarn::logging::Level::TRACE,
                          logger.isEnabled(qarn::logging::Level::TRACE) ? traceText(chunk, body) : std::string());
      auto const& in = inputItem_.getData();
      try {
        callProcess(body, in, out);
      } catch (ProcessingEvent const& event) {
        if (!owner_.reactToEvent(event)) return closeEarly(chunk);
      }
      if constexpr (ReportsChunkDelivery<Body>) {
        // A call that delivered nothing makes no chunk: an empty item would reach the consumers as
        // if it were data. Such a call ends the stream (the body is finished) or is repeated.
        if (!body.deliveredChunk()) {
          if (!body.isFinished()) continue;
          owner_.progressComplete(chunk);
          break;  // the body is released below, after its callback was withdrawn
        }
      }
      bool const last = body.isFinished();
      chunk.setTag(tagName_, ChunkInformation{chunkOriginId_, chunkCount_, last});
      ++chunkCount_;
      // All chunks of a stream carry the tags of its input item, so progress counts them as one
      // item: only the last chunk completes it. Before that the body's own fractions stand.
      if (last) owner_.progressComplete(chunk);
      std::chrono::duration<double> elapsed = stopwatch.elapsed();
      if (!timeRecorder_) throw std::bad_function_call();
      timeRecorder_(elapsed);
      return true;
    }
    body.reset();
    handle.reset();
    this->discardBody();
    endStream();
    return false;
  }

  std::size_t getChunkCount() const { return chunkCount_; }

private:
  /// After a suppressed chunk: nothing when no chunk was sent yet, else a last, empty chunk.
  bool closeEarly(chunk_item_type& chunk) {
    endStream();
    if (chunkCount_ == 0) return false;
    chunk = chunk_item_type();
    chunk.setData(make_output_tuple<output_payload_type>());
    chunk.mergeTags(inputItem_);
    chunk.setTag(tagName_, ChunkInformation{chunkOriginId_, chunkCount_, true});
    ++chunkCount_;
    return true;
  }

  /// Releases what the ended stream no longer needs.
  void endStream() {
    ended_ = true;
    inputItem_ = input_item_type();
  }

  std::string traceText(chunk_item_type const& chunk, Body const& body) const {
    std::ostringstream text;
    text << "Node '" << getNodeName() << "', Input Item " << inputItem_.getId().str() << ", Output Item " << chunk.getId().str()
         << ", tag number '" << tagName_ << "', Chunk no. " << chunkCount_ << " of chunkOriginId " << chunkOriginId_
         << ", algo addr = " << static_cast<void const*>(&body);
    return text.str();
  }

  GenericNodeBase& owner_;
  tbb::flow::input_node<chunk_item_type> source_;
  TimeRecorder timeRecorder_;
  std::size_t chunkCount_ = 0;
  std::size_t chunkOriginId_;
  input_item_type inputItem_;
  std::string tagName_;
  bool ended_ = false;
};

}  // namespace qarn::mavo::detail
