/*
 * Tests how an algorithm node runs its body: how many calls overlap and on how many body objects,
 * what the output items and continue signals look like, how failures surface, and when an input
 * payload may be changed in place. Some bodies keep their records or their gate in static members,
 * because the node creates the body objects itself; those members outlive a test and must be set
 * again before the next run. The node tests build a small flow graph on a harness, wait for it to
 * finish and then check what was gathered, while the named-input tests at the end call callProcess
 * directly.
 */
#include "node_template_support.hpp"

#include <mavo/nodes/algorithm_node.hpp>
#include <mavo/nodes/source_node.hpp>

#include <gtest/gtest.h>

#include <oneapi/tbb/info.h>

#include <algorithm>
#include <set>

using namespace node_test;

namespace {

/// Holds every call until `target` calls are inside at once (or five seconds passed).
struct RendezvousBody {
  using input_typelist = IntList;
  using output_typelist = boost::mpl::vector<double>;
  static void getParameterDefinition(IParameterSet&) {}
  static void getEventList(std::set<std::string>&) {}
  void setParameters(IParameterSet const&) {}
  void process(int const& in, double& out) {
    int const now = ++inside;
    int seen = maxInside.load();
    // Raises the recorded maximum without a lock. A failed exchange reloads `seen`, so the loop
    // ends once `now` is stored or an equal or higher value is there: with a maximum of 2, a call
    // with `now` 3 stores 3, and one with `now` 2 leaves it alone.
    while (now > seen && !maxInside.compare_exchange_weak(seen, now)) {
    }
    {
      // Calls on different body objects run at the same time and share both containers. The set
      // keeps addresses, so its size is the number of distinct bodies used.
      std::lock_guard<std::mutex> lock(mutex);
      order.push_back(in);
      bodies.insert(this);
    }
    // Waits on the maximum, not on `inside`: the maximum does not fall during a run, so a call
    // that looks late is still released after others have left.
    if (target > 1) waitFor([] { return maxInside.load() >= target; });
    out = in;
    --inside;
  }
  // Takes no lock, so it must run while no call is active, before the graph is started.
  static void reset(int wanted) {
    target = wanted;
    inside = 0;
    maxInside = 0;
    order.clear();
    bodies.clear();
  }
  static inline int target = 1;
  static inline std::atomic<int> inside{0};
  static inline std::atomic<int> maxInside{0};
  static inline std::mutex mutex;
  static inline std::vector<int> order;
  static inline std::set<RendezvousBody const*> bodies;
};

// Connects a source, the node under test, a collector for its outputs and a counter for its
// continue signals. The names "Source" and "Node" are also used in the parameter path and in the
// trace searches of the tests.
template <bool serial>
struct SourceToAlgorithm : Harness {
  explicit SourceToAlgorithm(int count, qarn::logging::Level::type level = qarn::logging::Level::INFO) : Harness(level), count(count) {
    ports_details::makeEdge<0, 0>(&source, &node);
    tbb::flow::make_edge(node.getTbbNode(), out.receiver);
    tbb::flow::make_edge(node.continue_port(), signals.receiver());
  }
  void go() {
    parameterise([&](ParameterSet& p) { p.findParameterSet("W.Source")->setParameterValue("count", count); });
    run();
  }
  struct Out {
    explicit Out(tbb::flow::graph& g)
        : receiver(g, tbb::flow::unlimited, [this](ItemOf<boost::mpl::vector<double>> const& item) {
            // The receiver has unlimited concurrency, so several items can arrive here at once.
            std::lock_guard<std::mutex> lock(mutex);
            items.push_back(item);
            return tbb::flow::continue_msg();
          }) {}
    // The mutex and the items stand before `receiver`, whose body uses them, so they are built
    // earlier and destroyed later.
    std::mutex mutex;
    std::vector<ItemOf<boost::mpl::vector<double>>> items;
    tbb::flow::function_node<ItemOf<boost::mpl::vector<double>>, tbb::flow::continue_msg, tbb::flow::lightweight> receiver;
  };
  int count;
  // Members are initialised in this order and after the base, so `w` and `top` exist here and the
  // constructor body finds both nodes and both receivers ready to connect.
  SourceNode<IntSourceBody>& source = addNewChild<SourceNode<IntSourceBody>>(w, "Source");
  AlgorithmNode<RendezvousBody, detail::NoCacheMaker, serial>& node =
      addNewChild<AlgorithmNode<RendezvousBody, detail::NoCacheMaker, serial>>(w, "Node");
  Out out{top.get_tbb_flow_graph()};
  ContinueCounter signals{top.get_tbb_flow_graph()};
};

}  // namespace

// The body holds its calls until `together` of them overlap, so that many bodies are needed at
// once. TRACE is on because the body addresses are read from the log as well.
TEST(AlgorithmNode, ConcurrentNodeRunsItemsTogetherEachOnItsOwnBody) {
  // as many items at once as the task pool can run together, at most four
  int const together = std::min(4, tbb::info::default_concurrency());
  RendezvousBody::reset(together);
  SourceToAlgorithm<false> t(together, qarn::logging::Level::TRACE);
  t.go();
  EXPECT_EQ(RendezvousBody::maxInside.load(), together);
  EXPECT_EQ(RendezvousBody::bodies.size(), static_cast<std::size_t>(together));
  EXPECT_EQ(t.node.getNumBodies(), static_cast<std::size_t>(together));
  std::set<std::string> addresses;
  for (auto const& line : t.log->linesWith("begin: Node 'Node', Input Item ")) {
    // Keeps the line from the body address on; the item identities before it would make every line
    // look different.
    addresses.insert(line.substr(line.find("Algorithm addr=")));
  }
  EXPECT_EQ(addresses.size(), static_cast<std::size_t>(together));
}

TEST(AlgorithmNode, SerialNodeKeepsArrivalOrderOnOneBody) {
  // A target of 1 turns the waiting off; on a serial node no second call could ever come in to end
  // it.
  RendezvousBody::reset(1);
  SourceToAlgorithm<true> t(30);
  t.go();
  std::vector<int> expected(30);
  for (int i = 0; i < 30; ++i) expected[i] = i;
  EXPECT_EQ(RendezvousBody::order, expected);
  EXPECT_EQ(RendezvousBody::maxInside.load(), 1);
  EXPECT_EQ(RendezvousBody::bodies.size(), 1u);
}

TEST(AlgorithmNode, OutputItemIsNewCarriesTheInputTagsAndIsFollowedByOneSignal) {
  RendezvousBody::reset(1);
  SourceToAlgorithm<false> t(5);
  t.go();
  ASSERT_EQ(t.out.items.size(), 5u);
  std::set<int> seen;
  for (auto const& item : t.out.items) {
    double const value = *std::get<0>(item.getData());
    // The body copies its input into the output, so the value tells which input the item came from
    // and can be compared with the tag set at the source.
    EXPECT_EQ(boost::any_cast<int>(item.getTagAny("produced")), static_cast<int>(value));
    seen.insert(static_cast<int>(value));
  }
  // Five items with five different values: none was lost and replaced by a duplicate.
  EXPECT_EQ(seen.size(), 5u);
  EXPECT_EQ(t.signals.count(), 5);
  EXPECT_EQ(t.node.getNumProcessedItems(), 5u);
  EXPECT_EQ(t.w.completions("Node"), 5u);
}

namespace {

struct TwoOutputsBody {
  using input_typelist = IntList;
  using output_typelist = boost::mpl::vector<int, std::string>;
  static void getParameterDefinition(IParameterSet&) {}
  static void getEventList(std::set<std::string>&) {}
  void setParameters(IParameterSet const&) {}
  void process(int const& in, int& number, std::string& text) const {
    // Reused objects would be caught even after input 0, which leaves `number` at 0 but `text` at
    // "0".
    if (number != 0 || !text.empty()) throw std::logic_error("output objects were not fresh");
    number = in * 10;
    text = std::to_string(in);
  }
};

struct KaputBody {
  using input_typelist = IntList;
  using output_typelist = boost::mpl::vector<std::string>;
  static void getParameterDefinition(IParameterSet&) {}
  static void getEventList(std::set<std::string>&) {}
  void setParameters(IParameterSet const&) {}
  void process(int const&, std::string&) const { throw std::runtime_error("kaput"); }
};

}  // namespace

TEST(AlgorithmNode, BodyWithTwoOutputTypesFillsFreshObjectsForEveryItem) {
  Harness h;
  auto& source = addNewChild<SourceNode<IntSourceBody>>(h.w, "Source");
  auto& node = addNewChild<AlgorithmNode<TwoOutputsBody, detail::NoCacheMaker, true>>(h.w, "Node");
  ports_details::makeEdge<0, 0>(&source, &node);
  std::vector<std::pair<int, std::string>> results;
  // A concurrency of 1 lets the collector append to `results` without a lock.
  tbb::flow::function_node<ItemOf<TwoOutputsBody::output_typelist>> collect(
      h.top.get_tbb_flow_graph(), 1, [&](ItemOf<TwoOutputsBody::output_typelist> const& item) {
        results.emplace_back(*std::get<0>(item.getData()), *std::get<1>(item.getData()));
        return tbb::flow::continue_msg();
      });
  tbb::flow::make_edge(node.getTbbNode(), collect);
  // The source's count is not set here; its default yields the inputs 0, 1 and 2 that the expected
  // pairs show.
  h.parameterise();
  h.run();
  std::sort(results.begin(), results.end());
  EXPECT_EQ(results, (std::vector<std::pair<int, std::string>>{{0, "0"}, {10, "1"}, {20, "2"}}));
}

TEST(AlgorithmNode, FailingBodyEndsTheRunWithItsExceptionAfterBothTraceLines) {
  Harness h(qarn::logging::Level::TRACE);
  auto& source = addNewChild<SourceNode<IntSourceBody>>(h.w, "Source");
  auto& node = addNewChild<AlgorithmNode<KaputBody>>(h.w, "Node");
  ports_details::makeEdge<0, 0>(&source, &node);
  h.parameterise([](ParameterSet& p) { p.findParameterSet("W.Source")->setParameterValue("count", 1); });
  // Starting and joining are separate steps because the body's exception is expected from the
  // join.
  h.top.startExecution();
  EXPECT_EQ(messageOf<std::runtime_error>([&] { h.top.joinAndMaybeRethrow(); }), "kaput");
  EXPECT_EQ(h.log->linesWith("begin: Node 'Node', Input Item ").size(), 1u);
  // The end line is required although the body threw, so the node has to write it on the failure
  // path too, while the item must not count as processed.
  EXPECT_EQ(h.log->linesWith("  end: Node 'Node', Input Item ").size(), 1u);
  EXPECT_EQ(node.getNumProcessedItems(), 0u);
}

TEST(AlgorithmNode, ItemBeforeParametersIsAProgrammingError) {
  Harness h;
  auto& node = addNewChild<AlgorithmNode<AddOneBody>>(h.w, "Node");
  // Put straight into the input port without a parameterise() call before it; the error then
  // surfaces when the graph is waited for.
  node.inputPort<0>().receiver->try_put(IntItem(std::make_tuple(std::make_shared<int>(1))));
  EXPECT_EQ(messageOf<std::runtime_error>([&] { h.top.get_tbb_flow_graph().wait_for_all(); }), "Programming error.");
}

// ---------------------------------------------------------------------------------------------
// In-place processing: only payload objects that nothing else holds are handed over mutable.

namespace {

/// Adds 1000 to its input in place when it gets it mutable; copies it otherwise.
/// Item 0 waits for the gate so that later items queue up behind it.
struct InPlaceBody {
  using input_typelist = IntList;
  using output_typelist = boost::mpl::vector<long>;
  static void getParameterDefinition(IParameterSet&) {}
  static void getEventList(std::set<std::string>&) {}
  void setParameters(IParameterSet const&) {}
  // The output shows which form ran: input 2 gives 2 here and 1002 from the mutable form.
  void process(int const& in, long& out) const {
    waitAtGate(in);
    out = in;
  }
  void process(int& in, long& out) const {
    waitAtGate(in);
    in += 1000;
    out = in;
  }
  static void waitAtGate(int in) {
    if (in == 0) waitFor([] { return gateOpen.load(); });
  }
  // Stays open after a case, and MutableOnlyBody uses it too, so each case has to close it first.
  static inline std::atomic<bool> gateOpen{false};
};

/// Offers only the mutable form.
struct MutableOnlyBody {
  using input_typelist = IntList;
  using output_typelist = boost::mpl::vector<long>;
  static void getParameterDefinition(IParameterSet&) {}
  static void getEventList(std::set<std::string>&) {}
  void setParameters(IParameterSet const&) {}
  void process(int& in, long& out) const {
    InPlaceBody::waitAtGate(in);
    in += 1000;
    out = in;
  }
};

/// Runs items 0 (blocking), 1 (payload also held by the test) and 2 (payload held by nobody else)
/// through a serial node; returns the outputs by input and the value of the held payload.
template <class Body>
std::pair<std::map<int, long>, int> runInPlaceCase() {
  InPlaceBody::gateOpen = false;
  Harness h;
  auto& node = addNewChild<AlgorithmNode<Body, detail::NoCacheMaker, true>>(h.w, "Node");
  std::map<int, long> outputs;
  std::mutex mutex;
  tbb::flow::function_node<ItemOf<boost::mpl::vector<long>>> collect(
      h.top.get_tbb_flow_graph(), tbb::flow::unlimited, [&](ItemOf<boost::mpl::vector<long>> const& item) {
        std::lock_guard<std::mutex> lock(mutex);
        long const value = *std::get<0>(item.getData());
        // The remainder recovers the input whichever form ran: 1 and 1001 are both stored under 1.
        outputs[static_cast<int>(value % 1000)] = value;
        return tbb::flow::continue_msg();
      });
  tbb::flow::make_edge(node.getTbbNode(), collect);
  h.parameterise();
  // A second holder for the payload of item 1 that lasts through the whole run.
  auto held = std::make_shared<int>(1);
  auto& input = *node.template inputPort<0>().receiver;
  // Item 0 occupies the serial node until the gate opens. By then the temporaries of the put for
  // item 2 are gone and the queue is left as the holder of its payload; without the wait, the
  // sender's own copy could still count as another holder.
  input.try_put(IntItem(std::make_tuple(std::make_shared<int>(0))));
  input.try_put(IntItem(std::make_tuple(held)));
  input.try_put(IntItem(std::make_tuple(std::make_shared<int>(2))));
  InPlaceBody::gateOpen = true;
  // Must come before the results are read: after it no collector call is writing to `outputs` any
  // more.
  h.top.get_tbb_flow_graph().wait_for_all();
  return {outputs, *held};
}

}  // namespace

TEST(AlgorithmNode, ChangesInputsInPlaceOnlyWhenNothingElseHoldsThem) {
  auto const [outputs, held] = runInPlaceCase<InPlaceBody>();
  EXPECT_EQ(held, 1);            // shared payload untouched ...
  EXPECT_EQ(outputs.at(1), 1);   // ... because the const form ran
  EXPECT_EQ(outputs.at(2), 1002);  // sole holder: worked in place
}

TEST(AlgorithmNode, BodyWithOnlyAMutableFormWorksOnACopyOfASharedInput) {
  auto const [outputs, held] = runInPlaceCase<MutableOnlyBody>();
  EXPECT_EQ(held, 1);
  // The output has the added 1000 while the held value is still 1, so the change was made on a
  // copy.
  EXPECT_EQ(outputs.at(1), 1001);
  EXPECT_EQ(outputs.at(2), 1002);
}

// A body that names the inputs its modifiable form changes needs only those unshared; the
// others may be shared, and a sender's copy that goes away shortly after the put does not make
// it take the read-only path.
namespace {

/// Changes only its first input in place (adds 1000); reads the second.
struct NamedInPlaceBody {
  using input_typelist = boost::mpl::vector<int, long>;
  using output_typelist = boost::mpl::vector<long>;
  using in_place_inputs = std::index_sequence<0>;
  // Inputs 1 and 5 give 6 here and 1006 in the form below, which also leaves 1001 in the first
  // payload.
  void process(int const& in, long const& add, long& out) const { out = in + add; }
  void process(int& in, long const& add, long& out) const {
    in += 1000;
    out = in + add;
  }
};

using NamedInPlaceInput = PayloadTuple<boost::mpl::vector<int, long>>;

// Takes the tuple by reference, since a copy would add a holder to each payload and so change the
// very thing under test. The caller can also look at the payload afterwards.
long runNamedInPlace(NamedInPlaceInput const& in) {
  NamedInPlaceBody body;
  auto out = std::make_tuple(std::make_shared<long>(0));
  detail::callProcess(body, in, out);
  return *std::get<0>(out);
}

}  // namespace

TEST(AlgorithmNode, NamedInPlaceInputDecidesAloneWhileTheReadInputIsShared) {
  // The addend has two holders throughout, but it is not among the named inputs and must not
  // prevent the change of the first one.
  auto const sharedAddend = std::make_shared<long>(5);
  NamedInPlaceInput in(std::make_shared<int>(1), sharedAddend);
  EXPECT_EQ(runNamedInPlace(in), 1006);
  EXPECT_EQ(*std::get<0>(in), 1001);
}

TEST(AlgorithmNode, NamedInPlaceInputKeptByAnotherHolderIsOnlyRead) {
  // Keeps a second holder of the named input during the whole call, so the read-only form has to
  // run: 1 + 5 = 6.
  auto const held = std::make_shared<int>(1);
  NamedInPlaceInput in(held, std::make_shared<long>(5));
  EXPECT_EQ(runNamedInPlace(in), 6);
  EXPECT_EQ(*held, 1);
}

TEST(AlgorithmNode, NamedInPlaceInputWhoseSenderLetsGoSoonIsChangedInPlace) {
  auto held = std::make_shared<int>(1);
  NamedInPlaceInput in(held, std::make_shared<long>(5));
  // Lets go of the second holder about 5 ms after the thread starts. The expected 1006 needs the
  // modifiable form, so a holder seen at the start of the call must not settle the choice at once.
  std::thread sender([&held] {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    held.reset();
  });
  long const result = runNamedInPlace(in);
  // The thread resets `held` through a reference, so it has to end before `held` goes out of
  // scope.
  sender.join();
  EXPECT_EQ(result, 1006);
  EXPECT_EQ(*std::get<0>(in), 1001);
}
