#pragma once

#include <mavo/nodes/core_event.hpp>
#include <mavo/nodes/switchable_queue.hpp>
#include <mavo/nodes/top_level_workflow.hpp>

#include <qarn/logging/logger.hpp>

#include <oneapi/tbb/flow_graph.h>

#include <boost/optional.hpp>

#include <atomic>
#include <cstdint>
#include <deque>
#include <future>
#include <memory>
#include <mutex>

namespace qarn::mavo {

class ParameterSet;

/// Run state of the top-level workflow. Fields are destroyed last first, so the flow graph goes last.
class TopLevelWorkflowInternals {
public:
  /// Events taken out of a full queue while the caller waits for the run; beyond this many they are
  /// counted as dropped instead of kept.
  static constexpr std::size_t maxDrainedEvents = 100000;

  explicit TopLevelWorkflowInternals(char const* name) : logger(qarn::logging::Logger::getLogger(name)) {}

  tbb::flow::graph graph;
  qarn::logging::Logger logger;
  std::future<void> run;
  std::atomic<bool> executing{false};
  std::mutex cancellationMutex;
  SwitchableQueue<CoreEvent> eventQueue{TopLevelWorkflow::eventQueueCapacity};
  std::shared_ptr<ParameterSet> parameters;

  /// Set by a cancellation request or an event with abort flag; cleared when a run starts.
  std::atomic<bool> aborted{false};
  /// The first event of the run with abort flag, kept for the caller to name the cause of an
  /// aborted run (the queue may have dropped it); cleared when a run starts.
  std::mutex abortingEventMutex;
  boost::optional<CoreEvent> abortingEvent;
  /// Set by every cancellation request, also one outside a run; cleared when a run starts.
  std::atomic<bool> cancellationRequested{false};
  /// Events moved out of the queue while it was full (older than those still in the queue).
  std::mutex drainedMutex;
  std::deque<CoreEvent> drained;
  std::atomic<std::uint64_t> droppedEvents{0};
};

}  // namespace qarn::mavo
