#include "test_nodes.hpp"

#include <mavo/nodes/add_new_child.hpp>
#include <mavo/nodes/internal/parameterized_body_handler.hpp>
#include <mavo/nodes/top_level_workflow.hpp>

#include <parameters/parameter_set.hpp>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <thread>

using namespace qarn::mavo;
using namespace mavo_test;

namespace {

/// T -> Source -> Stage -> Sink, `count` items.
struct Chain {
  explicit Chain(int count, Stage::Body body, std::set<std::string> const& events = {})
      : source(addNewChild<CountingSource>(top, "Source", count)),
        stage(addNewChild<Stage>(top, "Stage", std::move(body), events)),
        sink(addNewChild<RecordingSink>(top, "Sink")) {
    ports_details::makeEdge<0, 0>(&source, &stage);
    ports_details::makeEdge<0, 0>(&stage, &sink);
  }
  void parameterise() { top.setParameters(top.getParameterDefinition()); }
  std::size_t drainCount() {
    std::size_t n = 0;
    while (top.tryPopEventQueue()) ++n;
    return n;
  }

  TopLevelWorkflow top{"Top"};
  CountingSource& source;
  Stage& stage;
  RecordingSink& sink;
};

struct RequiredBody {
  static void getParameterDefinition(IParameterSet& set) { set.addParameter("needed", "must be given", 0, true); }
  void setParameters(IParameterSet const& set) { value = set.getParameterValue<int>("needed"); }
  int value = 0;
};

class RequiredNode : public Node, public SerialParameterizedBodyHandler<RequiredBody> {
public:
  RequiredNode(ITopLevelWorkflow& topLevel, std::string const& name) : Node(topLevel, name) {}
  int value() { return getBody()->body->value; }
};

/// A workflow whose derived values can be made to fail distribution on demand.
class FlakyTop : public TopLevelWorkflow {
public:
  FlakyTop() : TopLevelWorkflow("Flaky"), node(addNewChild<RequiredNode>(*this, "Node")) {}
  void determineDependentParameters(ParameterSet& parameters) override {
    if (rejectChild) parameters.addChildParameterSet(ParameterSet("Node"));  // replaced by an empty set
  }
  RequiredNode& node;
  bool rejectChild = false;
};

}  // namespace

TEST(TopLevelWorkflow, LifecycleFromConstructionToRepeatedRuns) {
  Chain chain(20, [](int v, IAlgorithmCallback const&) { return 2 * v; });
  TopLevelWorkflow& top = chain.top;
  EXPECT_FALSE(top.isExecuting());
  EXPECT_FALSE(top.joinable());
  EXPECT_FALSE(top.tryPopEventQueue());
  EXPECT_FALSE(top.popEventQueue());  // closed and empty: returns at once
  EXPECT_EQ(top.getProgress(), -1.0);
  EXPECT_EQ(top.getFullNodeName(), "");

  EXPECT_EQ(messageOf([&] { top.startExecution(); }), "Parameters have not been set.");
  EXPECT_FALSE(top.isExecuting());
  top.requestCancellation();  // no run: nothing to mark, and the next run starts afresh
  EXPECT_FALSE(top.wasAborted());
  EXPECT_THROW(top.joinAndMaybeRethrow(), std::future_error);

  chain.parameterise();
  EXPECT_EQ(messageOf([&] { chain.parameterise(); }), "Queue already open!");

  for (int run = 1; run <= 2; ++run) {
    top.startExecution();
    EXPECT_TRUE(top.joinable());
    EXPECT_EQ(messageOf([&] { top.startExecution(); }), "TopLevelWorkflow still executing.");
    top.joinAndMaybeRethrow();
    EXPECT_FALSE(top.isExecuting());
    EXPECT_FALSE(top.joinable());
    EXPECT_FALSE(top.wasAborted());
    EXPECT_EQ(chain.stage.getNumProcessedItems(), 20u);  // cleared before every run
    auto const packets = chain.sink.probe().getPackets();
    ASSERT_EQ(packets.size(), 20u * run);
    std::multiset<int> values;
    for (auto const& packet : packets) values.insert(valueOf(packet));
    EXPECT_EQ(values.count(38), static_cast<std::size_t>(run));
  }
  try {
    top.joinAndMaybeRethrow();
    FAIL();
  } catch (std::future_error const& e) {
    EXPECT_EQ(e.code(), std::future_errc::no_state);
  }

  // parameters again after a run: accepted; the queue was closed by the run's end
  chain.parameterise();
}

TEST(TopLevelWorkflow, FinishedRunRefusesANewStartUntilItIsJoined) {
  Chain chain(3, [](int v, IAlgorithmCallback const&) { return v; });
  TopLevelWorkflow& top = chain.top;
  chain.parameterise();
  top.startExecution();
  auto const deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (top.isExecuting() && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  ASSERT_FALSE(top.isExecuting());  // finished, not yet joined
  EXPECT_TRUE(top.joinable());
  EXPECT_EQ(messageOf([&] { top.startExecution(); }), "TopLevelWorkflow still executing.");
  EXPECT_FALSE(top.isExecuting());  // the refused start leaves the flag as it was
  top.joinAndMaybeRethrow();
  EXPECT_EQ(chain.sink.probe().getPackets().size(), 3u);
}

TEST(TopLevelWorkflow, BodyExceptionIsRethrownByTheJoinWithEarlierEvents) {
  Chain chain(
      50,
      [](int v, IAlgorithmCallback const&) -> int {
        if (v == 0) throw ProcessingEvent("Early", "");
        if (v == 30) throw std::domain_error("broken item");
        return v;
      },
      {"Early"});
  chain.stage.setEventPolicy("Early", EventPolicy::Continue);
  chain.parameterise();
  chain.top.startExecution();
  EXPECT_THROW(chain.top.joinAndMaybeRethrow(), std::domain_error);
  EXPECT_FALSE(chain.top.isExecuting());
  auto event = chain.top.tryPopEventQueue();
  ASSERT_TRUE(event);
  EXPECT_EQ(event->getPathName(), "Stage.Early");
  chain.parameterise();  // the run's end closed the queue
}

TEST(TopLevelWorkflow, AbortingEventCancelsTheRunAndIsVisibleAfterTheJoin) {
  std::atomic<int> processed{0};
  std::atomic<bool> abortOnFive{true};
  Chain chain(
      100000,
      [&processed, &abortOnFive](int v, IAlgorithmCallback const&) -> int {
        ++processed;
        if (v == 5 && abortOnFive) throw ProcessingEvent("Fatal", "stop here");
        return v;
      },
      {"Fatal"});
  chain.parameterise();
  chain.top.startExecution();
  chain.top.joinAndMaybeRethrow();  // a cancelled run is no exception ...
  EXPECT_TRUE(chain.top.wasAborted());  // ... but it did not complete
  EXPECT_LT(processed.load(), 100000);
  auto event = chain.top.tryPopEventQueue();
  ASSERT_TRUE(event);
  EXPECT_EQ(event->getPathName(), "Stage.Fatal");
  EXPECT_TRUE(event->getAbortFlag());
  for (auto const& packet : chain.sink.probe().getPackets()) EXPECT_NE(valueOf(packet), 5);  // suppressed
  // The cause stays known after the queue has been drained.
  auto const cause = chain.top.getAbortingEvent();
  ASSERT_TRUE(cause);
  EXPECT_EQ(cause->getPathName(), "Stage.Fatal");
  EXPECT_EQ(cause->getInfo(), "stop here");

  // the next run starts afresh
  chain.parameterise();
  chain.top.startExecution();
  chain.top.joinAndMaybeRethrow();
  EXPECT_TRUE(chain.top.wasAborted());

  // a run that completes has no aborting event, although the run before had one
  abortOnFive = false;
  chain.parameterise();
  chain.top.startExecution();
  chain.top.joinAndMaybeRethrow();
  EXPECT_FALSE(chain.top.wasAborted());
  EXPECT_FALSE(chain.top.getAbortingEvent());
}

TEST(TopLevelWorkflow, SuppressOutputDropsOnlyThatItem) {
  Chain chain(
      10,
      [](int v, IAlgorithmCallback const&) -> int {
        if (v % 3 == 0) throw ProcessingEvent("Skip", "");
        return v;
      },
      {"Skip"});
  chain.stage.setEventPolicy("Skip", EventPolicy::SuppressOutput);
  chain.parameterise();
  chain.top.startExecution();
  chain.top.joinAndMaybeRethrow();
  EXPECT_FALSE(chain.top.wasAborted());
  EXPECT_EQ(chain.sink.probe().getPackets().size(), 6u);
  EXPECT_EQ(chain.stage.getNumProcessedItems(), 6u);
  EXPECT_EQ(chain.drainCount(), 4u);
}

TEST(TopLevelWorkflow, CancellationReachesBodiesThatPollIt) {
  std::atomic<bool> sawCancellation{false};
  std::atomic<bool> started{false};
  Chain chain(1, [&](int v, IAlgorithmCallback const& callback) {
    started = true;
    for (int i = 0; i < 10000 && !callback.cancellationRequested(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    sawCancellation = callback.cancellationRequested();
    return v;
  });
  chain.parameterise();
  chain.top.startExecution();
  while (!started) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  chain.top.requestCancellation();
  chain.top.joinAndMaybeRethrow();
  EXPECT_TRUE(sawCancellation);
  EXPECT_TRUE(chain.top.wasAborted());
  EXPECT_FALSE(chain.top.getAbortingEvent());  // cancelled, but by no event
}

// A stop may come after the graph has ended, while the caller is still concluding the run: it is
// not an abort of the run, but it stays visible until the next run starts.
TEST(TopLevelWorkflow, ACancellationRequestStaysVisibleUntilTheNextRunStarts) {
  Chain chain(3, [](int v, IAlgorithmCallback const&) { return v; });
  TopLevelWorkflow& top = chain.top;
  EXPECT_FALSE(top.isCancellationRequested());
  chain.parameterise();
  top.startExecution();
  top.joinAndMaybeRethrow();
  EXPECT_FALSE(top.isCancellationRequested());
  top.requestCancellation();
  EXPECT_TRUE(top.isCancellationRequested());
  EXPECT_FALSE(top.wasAborted());  // the run had ended

  chain.parameterise();
  top.startExecution();
  top.joinAndMaybeRethrow();
  EXPECT_FALSE(top.isCancellationRequested());
  EXPECT_EQ(chain.sink.probe().getPackets().size(), 6u);
}

TEST(TopLevelWorkflow, ManyEventsNeverHangTheRun) {
  constexpr int items = 5000;  // more than the queue holds
  Chain chain(
      items, [](int, IAlgorithmCallback const&) -> int { throw ProcessingEvent("Note", ""); }, {"Note"});
  chain.stage.setEventPolicy("Note", EventPolicy::Continue);
  chain.parameterise();
  chain.top.startExecution();
  chain.top.joinAndMaybeRethrow();
  EXPECT_EQ(chain.top.getNumDroppedEvents(), 0u);
  EXPECT_EQ(chain.drainCount(), static_cast<std::size_t>(items));
  EXPECT_EQ(chain.sink.probe().getPackets().size(), static_cast<std::size_t>(items));
}

TEST(TopLevelWorkflow, ReaderDuringTheRunGetsEveryEventThenNone) {
  constexpr int items = 5000;
  Chain chain(
      items, [](int, IAlgorithmCallback const&) -> int { throw ProcessingEvent("Note", ""); }, {"Note"});
  chain.stage.setEventPolicy("Note", EventPolicy::Continue);
  chain.parameterise();
  chain.top.startExecution();
  std::size_t received = 0;
  std::thread reader([&] {
    while (chain.top.popEventQueue()) ++received;
    EXPECT_FALSE(chain.top.isExecuting());  // the run clears the flag before it closes the queue
  });
  chain.top.joinAndMaybeRethrow();
  reader.join();
  EXPECT_EQ(received + chain.drainCount(), static_cast<std::size_t>(items));
}

TEST(TopLevelWorkflow, DestroyingAnUnjoinedRunWithAFullQueueDoesNotHang) {
  auto done = std::async(std::launch::async, [] {
    Chain chain(
        5000, [](int, IAlgorithmCallback const&) -> int { throw ProcessingEvent("Note", ""); }, {"Note"});
    chain.stage.setEventPolicy("Note", EventPolicy::Continue);
    chain.parameterise();
    chain.top.startExecution();
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  });
  ASSERT_EQ(done.wait_for(std::chrono::seconds(60)), std::future_status::ready);
}

TEST(TopLevelWorkflow, LeftoverEventsAreDiscardedByTheNextParameterisation) {
  Chain chain(
      3, [](int, IAlgorithmCallback const&) -> int { throw ProcessingEvent("Note", ""); }, {"Note"});
  chain.stage.setEventPolicy("Note", EventPolicy::Continue);
  chain.parameterise();
  chain.top.startExecution();
  chain.top.joinAndMaybeRethrow();
  EXPECT_FALSE(chain.top.isEventQueueEmpty());
  chain.parameterise();
  EXPECT_TRUE(chain.top.isEventQueueEmpty());
}

TEST(TopLevelWorkflow, FailedParameterisationClosesTheQueueAndKeepsThePreviousSet) {
  FlakyTop top;
  ParameterSet definition = top.getParameterDefinition();
  try {
    top.setParameters(definition);  // "needed" is required and not set
    FAIL();
  } catch (std::invalid_argument const&) {
  }
  EXPECT_EQ(messageOf([&] { top.startExecution(); }), "Parameters have not been set.");

  definition.setParameterValue("Node.needed", 7);
  top.setParameters(definition);  // the failed call closed the queue again
  EXPECT_EQ(top.node.value(), 7);
  top.startExecution();
  top.joinAndMaybeRethrow();

  ParameterSet other = top.getParameterDefinition();
  other.setParameterValue("Node.needed", 9);
  top.rejectChild = true;
  EXPECT_NE(messageOf([&] { top.setParameters(other); }).find("'needed' is not defined"), std::string::npos);
  EXPECT_EQ(top.node.value(), 7);  // rolled back to the set accepted before
  top.rejectChild = false;
  top.setParameters(other);
  EXPECT_EQ(top.node.value(), 9);
}
