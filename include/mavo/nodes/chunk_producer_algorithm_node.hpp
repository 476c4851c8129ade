#pragma once

#include <mavo/datatypes/item_numberer.hpp>
#include <mavo/datatypes/workflow_item.hpp>
#include <mavo/nodes/chunk_information.hpp>
#include <mavo/nodes/chunk_producer_pipeline.hpp>
#include <mavo/nodes/i_limiter_node.hpp>
#include <mavo/nodes/i_top_level_workflow.hpp>
#include <mavo/nodes/internal/generic_node_base.hpp>
#include <mavo/nodes/internal/parameterized_body_handler.hpp>
#include <mavo/nodes/node.hpp>
#include <mavo/nodes/ports.hpp>

#include <qarn/diag/throw.hpp>
#include <qarn/logging/logger.hpp>

#include <oneapi/tbb/flow_graph.h>

#include <chrono>
#include <cstddef>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>

namespace qarn::mavo {

/// Turns every input item into a stream of chunk items: for each input it starts a pipeline
/// with a body of its own, which calls the body's `process` once per chunk until the body's
/// `isFinished` is true. Every chunk carries the input's tags plus a ChunkInformation under the
/// node's numberer tag (stream number, index, last flag). All chunks leave through one limiter:
/// at most `limit` chunks pass beyond the continue messages received at decrement_port().
///
/// Body contract (besides the algorithm body's): `process(In const&..., Out&...)` fills the
/// next chunk, `bool isFinished() const` tells whether the chunk just made was the last,
/// `reset()` starts over. Events of the body follow the node's policies; a stream cut short by
/// an event closes with an empty last chunk (see ChunkProducerPipeline).
///
/// Each chunk leaves the limiter through a relay that hands it to the consumers as tasks queued
/// in the graph's arena, not run by the producing thread first: the thread goes on with the next
/// chunk of its stream while other threads take the work on the chunks before it. The relay runs
/// within the producing task (its body cannot throw), so the consumers' tasks are queued before
/// the stream's next task, which the producing thread then takes first; other threads take the
/// older tasks of its queue, the consumers' among them.
///
/// A pipeline frees its input item and its body when its stream ends; the pipeline itself is
/// released once the run's graph is idle (and at the latest before the next run), because
/// flow-graph tasks may still reach its source stage until then. So a node that serves many
/// runs keeps no pipeline of an earlier run.
template <class Body>
class ChunkProducerAlgorithmNode : public Node,
                                   public Inputs<typename Body::input_typelist>,
                                   public Outputs<typename Body::output_typelist>,
                                   public SerialParameterizedBodyHandler<Body>,
                                   public GenericNodeBase,
                                   public ItemNumberer,
                                   public ILimiterNode {
public:
  using input_item_type = ItemOf<typename Body::input_typelist>;
  using chunk_item_type = ItemOf<typename Body::output_typelist>;
  using pipeline_type = detail::ChunkProducerPipeline<Body>;

  ChunkProducerAlgorithmNode(ITopLevelWorkflow& topLevelWorkflow, std::size_t limit, std::string const& name)
      : Node(topLevelWorkflow, name),
        GenericNodeBase(topLevelWorkflow, *this),
        topLevelWorkflow_(topLevelWorkflow),
        sniff_(std::make_unique<tbb::flow::function_node<input_item_type, tbb::flow::continue_msg, tbb::flow::queueing>>(
            topLevelWorkflow.get_tbb_flow_graph(), 1, [this](input_item_type const& item) { return sniffItem(item); })),
        limiter_(std::make_unique<tbb::flow::limiter_node<chunk_item_type>>(topLevelWorkflow.get_tbb_flow_graph(), limit)),
        relay_(std::make_unique<relay_type>(topLevelWorkflow.get_tbb_flow_graph(), tbb::flow::unlimited,
                                            [](chunk_item_type const& chunk, typename relay_type::gateway_type& gateway) noexcept {
                                              // The consumers' tasks are queued, never bypassed to this thread.
                                              // noexcept: the relay then runs at once in the producing task
                                              // (oneTBB's lightweight policy) instead of a task of its own,
                                              // which this thread would take before the stream's next one.
                                              gateway.try_put(chunk);
                                            })) {
    Body::getEventList(getEventListRef());
    this->template inputPort<0>().receiver = sniff_.get();
    tbb::flow::make_edge(*limiter_, *relay_);
    // The relay's successors are registered through its output port.
    this->template outputPort<0>().sender = &tbb::flow::output_port<0>(*relay_);
    registerRunEndCallback([this] { releasePipelines(); });
    // A failed run ends without the run-end callbacks; its pipelines go before the next one.
    registerPreparationCallback([this] { releasePipelines(); });
  }

  tbb::flow::receiver<tbb::flow::continue_msg>& decrement_port() const override { return limiter_->decrementer(); }

  void setParameters(std::shared_ptr<ParameterSet const> parameters) override {
    SerialParameterizedBodyHandler<Body>::setParameters(parameters);
    parameters_ = std::move(parameters);
  }

  /// Starts the chunk stream of one input item.
  tbb::flow::continue_msg sniffItem(input_item_type const& item) {
    qarn::logging::Logger& logger = topLevelWorkflow_.getLogger();
    std::size_t const origin = getNextFreeNumber();
    auto pipeline = std::make_unique<pipeline_type>(topLevelWorkflow_, *this, origin, item, getTagString());
    if (!parameters_) QARN_THROW(std::runtime_error("Programming error."));
    pipeline->setParameters(parameters_);
    pipeline->setTimeRecorder([this](std::chrono::duration<double>& seconds) { recordNewTime(seconds); });
    tbb::flow::make_edge(pipeline->sourceStage(), *limiter_);
    if (logger.isEnabled(qarn::logging::Level::TRACE)) {
      qarn::logging::LoggerStream(logger, qarn::logging::Level::TRACE)
          << "sniffItem: Triggering tbb_source_node for chunkOriginId '" << origin << "'.";
    }
    pipeline_type& started = *pipeline;
    pipelines_.emplace(origin, std::move(pipeline));
    started.startSending();
    return tbb::flow::continue_msg();
  }

  /// Pipelines kept now: those started in the current run, none once a run has ended.
  std::size_t getNumPipelines() const { return pipelines_.size(); }

private:
  /// Only while no flow-graph task runs (graph idle): disconnects and destroys every pipeline.
  void releasePipelines() {
    for (auto& entry : pipelines_) {
      auto& source = entry.second->sourceStage();
      tbb::flow::remove_edge(source, *limiter_);
      // A source whose chunk the limiter refused sits in the limiter's list of predecessors
      // (the flow graph reverses such edges), which remove_edge does not reach; the graph's
      // reset at the next run would call into it.
      tbb::detail::d1::remove_predecessor<chunk_item_type>(*limiter_, source);
    }
    pipelines_.clear();
  }

  ITopLevelWorkflow& topLevelWorkflow_;
  std::shared_ptr<ParameterSet const> parameters_;
  std::unique_ptr<tbb::flow::function_node<input_item_type, tbb::flow::continue_msg, tbb::flow::queueing>> sniff_;
  std::unique_ptr<tbb::flow::limiter_node<chunk_item_type>> limiter_;
  using relay_type = tbb::flow::async_node<chunk_item_type, chunk_item_type>;
  std::unique_ptr<relay_type> relay_;
  /// Declared last: pipelines are connected to the limiter and go first.
  std::map<std::size_t, std::unique_ptr<pipeline_type>> pipelines_;
};

}  // namespace qarn::mavo
