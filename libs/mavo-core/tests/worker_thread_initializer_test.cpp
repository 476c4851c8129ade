// Per-thread set-up of the task-pool threads that run a workflow's node bodies.

#include "test_nodes.hpp"

#include <mavo/nodes/add_new_child.hpp>
#include <mavo/nodes/top_level_workflow.hpp>
#include <mavo/nodes/worker_thread_initializer.hpp>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

using namespace qarn::mavo;
using namespace mavo_test;

namespace {

thread_local int initializedRun = 0;

/// Clears the process-wide initializer when a test ends, also after a failed expectation.
struct InitializerGuard {
  ~InitializerGuard() { setWorkerThreadInitializer({}); }
};

struct Chain {
  explicit Chain(int count, Stage::Body body)
      : source(addNewChild<CountingSource>(top, "Source", count)),
        stage(addNewChild<Stage>(top, "Stage", std::move(body))),
        sink(addNewChild<RecordingSink>(top, "Sink")) {
    ports_details::makeEdge<0, 0>(&source, &stage);
    ports_details::makeEdge<0, 0>(&stage, &sink);
    top.setParameters(top.getParameterDefinition());
  }
  void run() {
    top.startExecution();
    top.joinAndMaybeRethrow();
  }
  TopLevelWorkflow top{"Top"};
  CountingSource& source;
  Stage& stage;
  RecordingSink& sink;
};

}  // namespace

TEST(WorkerThreadInitializer, EveryThreadThatRunsABodyWasInitializedForTheRun) {
  InitializerGuard guard;
  std::atomic<int> run{1};
  setWorkerThreadInitializer([&run] { initializedRun = run.load(); });
  std::atomic<int> uninitialized{0};
  std::atomic<int> calls{0};
  Chain chain(200, [&](int v, IAlgorithmCallback const&) {
    if (initializedRun != run.load()) uninitialized.fetch_add(1);
    calls.fetch_add(1);
    // Long enough for several workers to join the run.
    std::this_thread::sleep_for(std::chrono::microseconds(200));
    return v;
  });
  chain.run();
  EXPECT_EQ(calls.load(), 200);
  EXPECT_EQ(uninitialized.load(), 0);

  // A second run with a changed initializer reaches threads that worked for the first run too.
  run.store(2);
  calls.store(0);
  chain.run();
  EXPECT_EQ(calls.load(), 200);
  EXPECT_EQ(uninitialized.load(), 0);
}

TEST(WorkerThreadInitializer, NoneSetRunsAsBefore) {
  InitializerGuard guard;
  setWorkerThreadInitializer({});
  EXPECT_FALSE(getWorkerThreadInitializer());
  Chain chain(20, [](int v, IAlgorithmCallback const&) { return v + 1; });
  chain.run();
  EXPECT_EQ(chain.sink.probe().getPackets().size(), 20u);
}
