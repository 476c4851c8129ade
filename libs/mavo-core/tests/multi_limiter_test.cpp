/*
 * Checks that a MultiLimiter gathers the done signals of several sinks and frees one limiter slot
 * when each sink has signalled. One test runs real writers behind a limit of two, where a missing
 * signal would stall the flow. The others use small doubles for sinks and limiter to send signals
 * one at a time and to check the order of connecting. Sinks are connected from port 0 upwards, and
 * the limiter last.
 */
#include "flow_fixtures.hpp"

#include <mavo/nodes/buffer_node.hpp>
#include <mavo/nodes/limiter_node.hpp>
#include <mavo/nodes/multi_limiter.hpp>
#include <mavo/nodes/processing_event.hpp>
#include <mavo/nodes/sink_node.hpp>

#include <parameters/i_parameterset.hpp>

#include <boost/mpl/vector.hpp>

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <memory>
#include <set>
#include <string>

using namespace qarn::mavo;
using namespace flow_test;

namespace {

using L = boost::mpl::vector<int>;
using Item = ItemOf<L>;

/// A writer that can be switched off ("enabled") or made to raise "Boom" for every item.
struct WriterBody {
  using input_typelist = L;
  static void getParameterDefinition(IParameterSet& set) {
    set.addParameter("enabled", "write at all", true, false);
    set.addParameter("raise", "raise Boom for every item", false, false);
  }
  // An event under a name not declared here would be handled as AbortWorkflow, whatever policy is
  // set for "Boom".
  static void getEventList(std::set<std::string>& events) { events.insert("Boom"); }
  void setParameters(IParameterSet const& set) {
    enabled = set.getParameterValue<bool>("enabled");
    raise = set.getParameterValue<bool>("raise");
  }
  // Switched off, the body returns normally, so its node still signals done. The throw comes
  // before the count, so a refused item is not counted as written.
  void consume(int const&, IMetaData const&) {
    if (!enabled) return;
    if (raise) throw ProcessingEvent("Boom", "refused");
    written.fetch_add(1);
  }
  bool enabled = true;
  bool raise = false;
  // Shared by all writers of the process, which may run at the same time; a test must reset it
  // before its run.
  static inline std::atomic<int> written{0};
};

using Writer = SinkNode<WriterBody, true>;

/// A stand-in for a sink's done port.
struct Notifier : IContinueNotifier {
  explicit Notifier(tbb::flow::graph& g) : port(g) {}
  tbb::flow::sender<tbb::flow::continue_msg>& continue_msg_port() const override { return port; }
  // Mutable because the const accessor has to hand out a non-const reference to it.
  mutable tbb::flow::broadcast_node<tbb::flow::continue_msg> port;
};

/// A stand-in for a limiter that counts the slots freed at its decrement port.
struct CountingLimiter : ILimiterNode {
  // The body captures this, so the object must stay where it was constructed.
  explicit CountingLimiter(tbb::flow::graph& g)
      : node(g, tbb::flow::unlimited, [this](tbb::flow::continue_msg const&) {
          count.fetch_add(1);
          return tbb::flow::continue_msg();
        }) {}
  tbb::flow::receiver<tbb::flow::continue_msg>& decrement_port() const override { return node; }
  std::atomic<int> count{0};
  mutable tbb::flow::function_node<tbb::flow::continue_msg, tbb::flow::continue_msg, tbb::flow::lightweight> node;
};

/// Source -> buffer -> limiter(2) -> three writers, whose done signals release the limiter.
struct Fanout : Harness {
  // Leaves multi unconnected; a test has to connect the sinks and the limiter before the run.
  // Without decrements the limiter would let two items pass and hold the rest.
  Fanout()
      : source(addNewChild<ItemSource<L>>(top, "Source", items())),
        buffer(addNewChild<BufferNode<L>>(top, "Buffer")),
        limiter(addNewChild<LimiterNode<L>>(top, std::size_t{2})),
        normal(addNewChild<Writer>(top, "Normal")),
        disabled(addNewChild<Writer>(top, "Disabled")),
        suppressing(addNewChild<Writer>(top, "Suppressing")),
        multi(addNewChild<MultiLimiter<3>>(top)) {
    ports_details::makeEdge<0, 0>(&source, &buffer);
    ports_details::makeEdge<0, 0>(&buffer, &limiter);
    ports_details::makeEdge<0, 0>(&limiter, &normal);
    ports_details::makeEdge<0, 0>(&limiter, &disabled);
    ports_details::makeEdge<0, 0>(&limiter, &suppressing);
    // Keeps the 60 events of this writer from aborting the run; a suppressed item still sends its
    // done signal.
    suppressing.setEventPolicy("Boom", EventPolicy::SuppressOutput);
  }
  static std::vector<Item> items() {
    std::vector<Item> made;
    for (int i = 0; i < count; ++i) made.push_back(makeItem<L>(std::make_shared<int>(i)));
    return made;
  }
  static constexpr int count = 60;
  ItemSource<L>& source;
  BufferNode<L>& buffer;
  LimiterNode<L>& limiter;
  Writer& normal;
  Writer& disabled;
  Writer& suppressing;
  MultiLimiter<3>& multi;
};

}  // namespace

TEST(MultiLimiter, EveryWriterSignalsOncePerItemSoAllItemsPassALimitOfTwo) {
  Fanout f;
  f.multi.connectSink<0>(f.normal);
  f.multi.connectSink<1>(f.disabled);
  f.multi.connectSink<2>(f.suppressing);
  f.multi.connectToLimiter(f.limiter);
  // Works on a copy of the definition, so the changes take effect only when the set is handed back
  // by setParameters().
  ParameterSet definition = f.top.getParameterDefinition();
  definition.findParameterSet("Disabled")->setParameterValue("enabled", false);
  definition.findParameterSet("Suppressing")->setParameterValue("raise", true);
  f.top.setParameters(definition);
  WriterBody::written = 0;
  f.run();
  EXPECT_EQ(WriterBody::written.load(), Fanout::count) << "only the normal writer writes, and it got every item";
  std::size_t events = 0;
  while (f.top.tryPopEventQueue()) ++events;
  // The queue is drained after the run: 60 items through the one raising writer give 60 events.
  EXPECT_EQ(events, static_cast<std::size_t>(Fanout::count)) << "one Boom per item of the suppressing writer";
}

TEST(MultiLimiter, OneDecrementPerRoundOfAllSinks) {
  Harness h;
  tbb::flow::graph& g = h.top.get_tbb_flow_graph();
  auto& multi = addNewChild<MultiLimiter<3>>(h.top);
  Notifier n0(g), n1(g), n2(g);
  CountingLimiter limiter(g);
  multi.connectSink<0>(n0);
  multi.connectSink<1>(n1);
  multi.connectSink<2>(n2);
  multi.connectToLimiter(limiter);
  // Waits until the graph is idle after each signal, so the count is settled before it is checked.
  auto signal = [&g](Notifier& n) {
    n.port.try_put(tbb::flow::continue_msg());
    g.wait_for_all();
  };
  signal(n0);
  signal(n0);
  signal(n1);
  // Three signals have arrived, but as 2, 1 and 0 per sink. A plain count of three would already
  // have freed a slot.
  EXPECT_EQ(limiter.count.load(), 0);
  signal(n2);
  // The signal of n2 completes the first round. The second signal of n0 is kept for the next one,
  // which therefore needs only n1 and n2.
  EXPECT_EQ(limiter.count.load(), 1);
  signal(n1);
  signal(n2);
  EXPECT_EQ(limiter.count.load(), 2);
}

TEST(MultiLimiter, SinksAreConnectedInPortOrderAndAllBeforeTheLimiter) {
  Harness h;
  tbb::flow::graph& g = h.top.get_tbb_flow_graph();
  auto& multi = addNewChild<MultiLimiter<3>>(h.top);
  Notifier n(g);
  CountingLimiter limiter(g);
  // The port index has to equal the number of sinks connected so far, so port 1 is refused at 0
  // and port 0 at 1.
  EXPECT_EQ(messageOf([&] { multi.connectSink<1>(n); }), "Must connect limiter system in order of ports. (numConnected = 0, NPort = 1)");
  multi.connectSink<0>(n);
  EXPECT_EQ(messageOf([&] { multi.connectSink<0>(n); }), "Must connect limiter system in order of ports. (numConnected = 1, NPort = 0)");
  multi.connectSink<1>(n);
  EXPECT_EQ(messageOf([&] { multi.connectToLimiter(limiter); }), "Number of connected sink nodes (=2) must be equal to N=3");
  multi.connectSink<2>(n);
  // With all three ports taken, the full check answers before the order check.
  EXPECT_EQ(messageOf([&] { multi.connectSink<2>(n); }), "Number of connected sink nodes (=3) cannot be > N (N=3)");
  // Four calls were refused in between, and none of them changed the count.
  EXPECT_EQ(multi.getNumConnected(), 3u);
}
