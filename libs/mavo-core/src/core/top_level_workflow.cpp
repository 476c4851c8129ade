#include <mavo/nodes/top_level_workflow.hpp>

#include "top_level_workflow_internals.hpp"

#include <mavo/nodes/on_destruction.hpp>
#include <mavo/nodes/scoped_log.hpp>
#include <mavo/nodes/worker_thread_initializer.hpp>

#include <qarn/diag/throw.hpp>

#include <oneapi/tbb/task_scheduler_observer.h>

#include <chrono>
#include <functional>
#include <future>
#include <optional>
#include <stdexcept>

namespace qarn::mavo {

using qarn::logging::Level;
using qarn::logging::LoggerStream;

namespace {

constexpr std::chrono::milliseconds joinPollInterval(1);

/// Runs the worker-thread initializer on every task-pool thread that joins the arena of the thread
/// that activates it (the graph runs in the arena of its execution thread).
class WorkerInitObserver final : public tbb::task_scheduler_observer {
public:
  explicit WorkerInitObserver(std::function<void()> initializer) : initializer_(std::move(initializer)) {
    observe(true);
  }
  ~WorkerInitObserver() override { observe(false); }
  WorkerInitObserver(WorkerInitObserver const&) = delete;
  WorkerInitObserver& operator=(WorkerInitObserver const&) = delete;
  void on_scheduler_entry(bool /*isWorker*/) override { initializer_(); }

private:
  std::function<void()> initializer_;
};

}  // namespace

// oneTBB frees an observer's proxy only when no task-pool thread still remembers it as the last
// observer it notified; a program that ends soon after a run can end before that happens, and the
// leak checker of sanitizer builds reports the proxy. That allocation is the library's, not ours.
#if defined(__SANITIZE_ADDRESS__)
#define QARN_LEAK_CHECKED_BUILD 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QARN_LEAK_CHECKED_BUILD 1
#endif
#endif
#ifdef QARN_LEAK_CHECKED_BUILD
extern "C" char const* __lsan_default_suppressions() { return "leak:tbb::detail::r1::observe\n"; }
// A used suppression is not a finding: without this the leak checker prints its suppression
// statistics to standard error at exit whenever the proxy happened to leak, so the program's
// error output would depend on thread timing.
extern "C" char const* __lsan_default_options() { return "print_suppressions=0"; }
#endif

TopLevelWorkflow::TopLevelWorkflow(std::string const& name)
    : Workflow(*this, name), internals_(std::make_unique<TopLevelWorkflowInternals>(name.c_str())) {
  internals_->logger.log(Level::TRACE, "TopLevelWorkflow instantiated.");
}

TopLevelWorkflow::~TopLevelWorkflow() {
  auto& in = *internals_;
  if (in.executing.load()) {
    in.logger.log(Level::FATAL, "~TopLevelWorkflow(): Oops, workflow still executing. Did you forget to joinAndMaybeRethrow()?");
  }
  try {
    makeSureEventQueueIsClosedAndEmpty();
  } catch (...) {
    // a destructor must not throw; the queue is destroyed with the internals below
  }
  if (in.run.valid()) {
    // Nobody will read the outcome: cancel the run and keep the queue empty so that no producer
    // waits for room while the thread is ending.
    requestCancellation();
    while (in.run.wait_for(joinPollInterval) != std::future_status::ready) {
      while (in.eventQueue.tryPop()) {
      }
    }
    try {
      in.run.get();
    } catch (...) {
      // the outcome of an unjoined run is discarded
    }
  }
  // Making edges already schedules flow-graph tasks (a buffer node offers its items to a new
  // successor), also in a workflow that never ran; they must be gone before their nodes are.
  in.graph.cancel();
  try {
    in.graph.wait_for_all();
  } catch (...) {
    // a destructor must not throw; nothing is left to report to
  }
  deleteAllChildren();
  internals_.reset();
}

std::string TopLevelWorkflow::getFullNodeName() const { return std::string(); }

void TopLevelWorkflow::startSending() {
  auto& in = *internals_;
  in.logger.log(Level::TRACE, "TopLevelWorkflow activating input nodes...");
  // Tasks scheduled while the graph was built or between runs (making an edge from a buffer node
  // already offers its items to the new successor) belong to the arena the graph has now. Run
  // them there before the reset binds the graph to a new arena: in a pool without worker threads
  // (one CPU) nothing else would ever run them, and the wait for this run would never end.
  in.graph.wait_for_all();
  {
    std::lock_guard<std::mutex> lock(in.cancellationMutex);
    // Buffers emptied and cancellation cleared; bodies and edges stay; the arena is bound anew.
    in.graph.reset();
    // A cancellation requested after startExecution but before this reset still holds.
    if (in.aborted.load()) in.graph.cancel();
  }
  Workflow::startSending();
}

void TopLevelWorkflow::handleProcessingEvent(CoreEvent event, std::string const& sender) {
  event.pushFrontSender(sender);
  applyEventMappingIfDefined(event);
  recordEvent(std::move(event));
}

void TopLevelWorkflow::determineDependentParameters(ParameterSet&) {}

void TopLevelWorkflow::startExecution() {
  auto& in = *internals_;
  bool const wasExecuting = in.executing.exchange(true);
  if (wasExecuting || in.run.valid()) {
    if (!wasExecuting) in.executing.store(false);
    QARN_THROW(std::runtime_error("TopLevelWorkflow still executing."));
  }
  try {
    if (!in.parameters) QARN_THROW(std::runtime_error("Parameters have not been set."));
    prepareForExecution();
  } catch (...) {
    in.executing.store(false);
    throw;
  }
  in.aborted.store(false);
  {
    std::lock_guard<std::mutex> lock(in.abortingEventMutex);
    in.abortingEvent = boost::none;
  }
  in.cancellationRequested.store(false);
  in.droppedEvents.store(0);
  if (!in.eventQueue.isOpen()) in.eventQueue.open();
  try {
    in.run = std::async(std::launch::async, [this] { runExecutionThread(); });
  } catch (...) {
    in.executing.store(false);
    throw;
  }
}

void TopLevelWorkflow::runExecutionThread() {
  auto& in = *internals_;
  bool const trace = in.logger.isEnabled(Level::TRACE);
  ScopedLog scopedLog(in.logger, Level::TRACE, trace ? "Asynchronous execution thread." : "");
  OnDestruction endOfRun([&in] {
    in.executing.store(false, std::memory_order_seq_cst);
    if (in.eventQueue.isOpen()) in.eventQueue.close();
  });
  std::optional<WorkerInitObserver> workerInit;
  if (auto initializer = getWorkerThreadInitializer()) {
    initializer();
    workerInit.emplace(std::move(initializer));
  }
  startSending();
  // wait_for_all enters the graph's own arena and takes part in its tasks until none is left.
  in.graph.wait_for_all();
  // Nodes that still hold items once the graph is idle report them; a failure there fails the run.
  finishExecution();
}

void TopLevelWorkflow::joinAndMaybeRethrow() {
  auto& in = *internals_;
  if (!in.run.valid()) QARN_THROW(std::future_error(std::future_errc::no_state));
  // Producers wait while the queue is full; take the events out meanwhile so that a run with
  // many events cannot wait forever for a caller that drains only after the join.
  while (in.run.wait_for(joinPollInterval) != std::future_status::ready) {
    if (in.eventQueue.size() < in.eventQueue.capacity()) continue;
    std::lock_guard<std::mutex> lock(in.drainedMutex);
    while (auto event = in.eventQueue.tryPop()) {
      if (in.drained.size() < TopLevelWorkflowInternals::maxDrainedEvents) {
        in.drained.push_back(std::move(*event));
      } else {
        in.droppedEvents.fetch_add(1);
      }
    }
  }
  std::future<void> run = std::move(in.run);
  if (in.droppedEvents.load() > 0) {
    LoggerStream(in.logger, Level::WARN) << "mavo-core: TopLevelWorkflow: " << in.droppedEvents.load()
                                         << " events could not be kept.";
  }
  run.get();
}

void TopLevelWorkflow::requestCancellation() {
  auto& in = *internals_;
  std::lock_guard<std::mutex> lock(in.cancellationMutex);
  in.cancellationRequested.store(true);
  // Only a request while a run executes marks that run as not completed.
  if (in.executing.load()) in.aborted.store(true);
  in.graph.cancel();
}

bool TopLevelWorkflow::isCancellationRequested() const { return internals_->cancellationRequested.load(); }

bool TopLevelWorkflow::isExecuting() const { return internals_->executing.load(); }

bool TopLevelWorkflow::joinable() const { return internals_->run.valid(); }

bool TopLevelWorkflow::wasAborted() const { return internals_->aborted.load(); }

std::uint64_t TopLevelWorkflow::getNumDroppedEvents() const { return internals_->droppedEvents.load(); }

double TopLevelWorkflow::getProgress() { return -1.0; }

void TopLevelWorkflow::concludeRun(bool) {}

std::vector<std::string> TopLevelWorkflow::getFailedOutputs() const { return {}; }

bool TopLevelWorkflow::outputsCommitted() const { return false; }

qarn::logging::Logger& TopLevelWorkflow::getLogger() { return internals_->logger; }

tbb::flow::graph& TopLevelWorkflow::get_tbb_flow_graph() { return internals_->graph; }

void TopLevelWorkflow::recordEvent(CoreEvent&& event) {
  auto& in = *internals_;
  if (event.getAbortFlag()) {
    {
      std::lock_guard<std::mutex> lock(in.abortingEventMutex);
      if (!in.abortingEvent) in.abortingEvent = event;
    }
    in.aborted.store(true);
  }
  in.eventQueue.push(std::move(event));
}

boost::optional<CoreEvent> TopLevelWorkflow::getAbortingEvent() const {
  auto& in = *internals_;
  std::lock_guard<std::mutex> lock(in.abortingEventMutex);
  return in.abortingEvent;
}

boost::optional<CoreEvent> TopLevelWorkflow::popEventQueue() {
  auto& in = *internals_;
  auto takeDrained = [&in]() -> boost::optional<CoreEvent> {
    std::lock_guard<std::mutex> lock(in.drainedMutex);
    if (in.drained.empty()) return boost::none;
    CoreEvent event = std::move(in.drained.front());
    in.drained.pop_front();
    return event;
  };
  if (auto event = takeDrained()) return event;
  if (auto event = in.eventQueue.pop()) return event;
  return takeDrained();
}

boost::optional<CoreEvent> TopLevelWorkflow::tryPopEventQueue() {
  auto& in = *internals_;
  {
    std::lock_guard<std::mutex> lock(in.drainedMutex);
    if (!in.drained.empty()) {
      CoreEvent event = std::move(in.drained.front());
      in.drained.pop_front();
      return event;
    }
  }
  return in.eventQueue.tryPop();
}

bool TopLevelWorkflow::isEventQueueEmpty() const {
  auto& in = *internals_;
  {
    std::lock_guard<std::mutex> lock(in.drainedMutex);
    if (!in.drained.empty()) return false;
  }
  return in.eventQueue.isEmpty();
}

void TopLevelWorkflow::makeSureEventQueueIsClosedAndEmpty() {
  auto& in = *internals_;
  if (in.eventQueue.isOpen()) {
    in.logger.log(Level::WARN, "mavo-core: TopLevelWorkflow::makeSureEventQueueIsClosedAndEmpty: Oops, event queue still open.");
  }
  while (!isEventQueueEmpty()) {
    in.logger.log(Level::WARN, "mavo-core: TopLevelWorkflow::makeSureEventQueueIsClosedAndEmpty: Oops, event queue not empty.");
    popEventQueue();
  }
}

}  // namespace qarn::mavo
