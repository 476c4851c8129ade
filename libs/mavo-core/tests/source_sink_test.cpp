/*
 * Checks the nodes at the two ends of a flow: SourceNode, which asks its body for items until
 * there are no more, and SinkNode, which gives each item to a body and then sends a continue
 * message. The nodes create the bodies themselves, so the bodies record what happens in static
 * members that the tests can read. Those outlive a single test, so they are set back before the
 * parameters are applied and the graph runs. A few tests call a node directly, without a run, to
 * see it refuse a missing payload or missing parameters.
 */
#include "node_template_support.hpp"

#include <mavo/nodes/sink_node.hpp>
#include <mavo/nodes/source_node.hpp>

#include <gtest/gtest.h>

#include <set>

using namespace node_test;

namespace {

struct SourceToCollector : Harness {
  explicit SourceToCollector(qarn::logging::Level::type level = qarn::logging::Level::INFO) : Harness(level) {
    ports_details::makeEdge<0, 0>(&source, &collector);
    // Has to happen before the parameters are set, because the body made for checking them is
    // counted too.
    IntSourceBody::constructed = 0;
    // Starts as true, so the test on it fails only if a body clears it.
    IntSourceBody::sawCallback = true;
  }
  // The produced values start at 0, so the default of -1 matches none of them.
  void parameteriseSource(int count, int eventAt = -1) {
    parameterise([&](ParameterSet& p) {
      p.findParameterSet("W.Source")->setParameterValue("count", count);
      p.findParameterSet("W.Source")->setParameterValue("eventAt", eventAt);
    });
  }
  SourceNode<IntSourceBody>& source = addNewChild<SourceNode<IntSourceBody>>(w, "Source");
  Collector& collector = addNewChild<Collector>(w, "Collector");
};

template <bool serial>
struct IntoSink : Harness {
  // Inside the initialiser list the parameter hides the member of the same name; the lambda in
  // parameteriseSink reads the member.
  explicit IntoSink(int count, qarn::logging::Level::type level = qarn::logging::Level::INFO) : Harness(level), count(count) {
    ports_details::makeEdge<0, 0>(&source, &sink);
    // Each continue message raises the counter by one, which lets a test compare the signals with
    // the items.
    tbb::flow::make_edge(sink.continue_msg_port(), done.receiver());
    IntSinkBody::reset();
  }
  void parameteriseSink(int eventAt = -1) {
    parameterise([&](ParameterSet& p) {
      p.findParameterSet("W.Source")->setParameterValue("count", count);
      p.findParameterSet("W.Sink")->setParameterValue("eventAt", eventAt);
    });
  }
  int count;
  SourceNode<IntSourceBody>& source = addNewChild<SourceNode<IntSourceBody>>(w, "Source");
  SinkNode<IntSinkBody, serial>& sink = addNewChild<SinkNode<IntSinkBody, serial>>(w, "Sink");
  ContinueCounter done{top.get_tbb_flow_graph()};
};

}  // namespace

TEST(SourceNode, YieldsItsItemsInOrderAndStopsEveryRunWithANewBody) {
  SourceToCollector t;
  t.parameteriseSource(5);
  for (int run = 0; run < 2; ++run) {
    t.run();
    // The collector is not cleared between the runs, so it holds 5 values after the first and 10
    // after the second. The completions add up in the same way, while the node's own statistics
    // start again with each run.
    EXPECT_EQ(t.collector.items.values().size(), 5u * (run + 1));
    EXPECT_EQ(t.source.getNumProcessedItems(), 5u);
    EXPECT_EQ(t.w.completions("Source"), 5u * (run + 1));
  }
  EXPECT_EQ(t.collector.items.values(), (std::vector<int>{0, 1, 2, 3, 4, 0, 1, 2, 3, 4}));
  // one body checked the parameters, then one body per run
  EXPECT_EQ(IntSourceBody::constructed.load(), 3);
  EXPECT_TRUE(IntSourceBody::sawCallback.load());
  std::set<std::string> ids;
  for (auto const& item : t.collector.items.items()) {
    ids.insert(item.getId().str());
    EXPECT_EQ(boost::any_cast<int>(item.getTagAny("produced")), *std::get<0>(item.getData()));
  }
  // Ids don't repeat, not even for equal values from different runs.
  EXPECT_EQ(ids.size(), 10u);
}

TEST(SourceNode, BodyWithNothingToProduceSendsNothingAndRecordsNothing) {
  SourceToCollector t;
  t.parameteriseSource(0);
  t.run();
  EXPECT_TRUE(t.collector.items.items().empty());
  EXPECT_EQ(t.source.getNumProcessedItems(), 0u);
  EXPECT_EQ(t.w.completions("Source"), 0u);
}

TEST(SourceNode, TraceLinesNameTheNodeAndTheItem) {
  SourceToCollector t(qarn::logging::Level::TRACE);
  t.parameteriseSource(1);
  t.run();
  auto const item = t.collector.items.items().at(0);
  std::string const text = "Node 'Source', Item " + item.getId().str();
  EXPECT_EQ(t.log->linesWith("begin: " + text).size(), 1u);
  // The two leading spaces bring "end" into line with "begin" and are part of the text searched
  // for.
  EXPECT_EQ(t.log->linesWith("  end: " + text).size(), 1u);
}

TEST(SourceNode, ProducingBeforeParametersIsAProgrammingError) {
  SourceToCollector t;
  SourceNode<IntSourceBody>::output_wfitem_type item;
  // The fixture connects the nodes but sets no parameters, so the node has nothing to set up a
  // body with.
  EXPECT_EQ(messageOf<std::runtime_error>([&] { t.source.produceItem(item); }), "Programming error.");
}

TEST(SinkNode, SerialSinkConsumesInArrivalOrderOnOneBodyAndSignalsEveryItem) {
  IntoSink<true> t(20);
  t.parameteriseSink();
  t.run();
  std::vector<int> values;
  std::set<IntSinkBody const*> bodies;
  // Each entry pairs a value with the address of the body that consumed it.
  for (auto const& [value, body] : IntSinkBody::consumed) {
    values.push_back(value);
    bodies.insert(body);
  }
  std::vector<int> expected(20);
  for (int i = 0; i < 20; ++i) expected[i] = i;
  EXPECT_EQ(values, expected);
  // A single address means that one body was reused for all 20 items.
  EXPECT_EQ(bodies.size(), 1u);
  EXPECT_EQ(t.done.count(), 20);
  EXPECT_EQ(t.sink.getNumProcessedItems(), 20u);
  EXPECT_EQ(t.w.completions("Sink"), 20u);
  EXPECT_TRUE(IntSinkBody::sawCallback.load());
}

TEST(SinkNode, ConcurrentSinkNeverHasMoreBodiesThanItems) {
  IntoSink<false> t(50);
  t.parameteriseSink();
  t.run();
  std::set<IntSinkBody const*> bodies;
  for (auto const& entry : IntSinkBody::consumed) bodies.insert(entry.second);
  EXPECT_EQ(IntSinkBody::consumed.size(), 50u);
  EXPECT_EQ(t.done.count(), 50);
  // How many bodies are made depends on how many items overlap, so no fixed number is expected.
  // The distinct addresses must match the node's own count, and even if all items overlapped there
  // would be no more than 50.
  EXPECT_EQ(bodies.size(), t.sink.getNumBodies());
  EXPECT_LE(bodies.size(), 50u);
}

TEST(SinkNode, TraceLinesBracketTheBodyAlsoWhenItFails) {
  IntoSink<true> t(1, qarn::logging::Level::TRACE);
  t.parameterise([](ParameterSet& p) {
    p.findParameterSet("W.Source")->setParameterValue("count", 1);
    p.findParameterSet("W.Sink")->setParameterValue("eventAt", 0);
  });
  // With this policy the event raised for value 0 doesn't end the run with an exception, so run()
  // returns and the log can be read.
  t.sink.setEventPolicy("Boom", EventPolicy::SuppressOutput);
  t.run();
  auto const lines = t.log->linesWith("Node 'Sink', Item ");
  // One line before the body and one after it, although the body didn't finish normally.
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_NE(lines[0].find("begin: Node 'Sink', Item 0x"), std::string::npos);
  EXPECT_NE(lines[1].find("  end: Node 'Sink', Item 0x"), std::string::npos);
}

TEST(SinkNode, ItemWithoutPayloadIsRefusedBeforeABodyIsTaken) {
  IntoSink<true> t(0);
  t.parameteriseSink();
  IntItem bare;
  // Gives the item an id, so the payload is what it lacks.
  bare.makeId();
  EXPECT_EQ(messageOf<std::logic_error>([&] { t.sink.consumeItem(bare); }), "Item carries no payload.");
  // The graph was never run here, so a body could only come from the direct call above.
  EXPECT_FALSE(t.sink.hasBody());
}

TEST(SinkNode, ConsumingBeforeParametersIsAProgrammingError) {
  IntoSink<false> t(0);
  // This item does carry a payload, so the error can only be about the parameters.
  EXPECT_EQ(messageOf<std::runtime_error>([&] { t.sink.consumeItem(IntItem(std::make_tuple(std::make_shared<int>(1)))); }), "Programming error.");
}

namespace {

/// No callback member, and it writes a tag on the item it consumes.
struct TaggingSinkBody {
  using input_typelist = IntList;
  static void getParameterDefinition(IParameterSet&) {}
  static void getEventList(std::set<std::string>&) {}
  void setParameters(IParameterSet const&) {}
  // Takes the meta data as non-const, unlike a body that only reads it, so the node has to supply
  // an item that may be written to.
  void consume(int const& value, IMetaData& meta) {
    meta.setTag("seen", value);
    total += value;
  }
  // Static because the node owns the bodies, and atomic because a non-serial sink can have several
  // of them consuming at once.
  static inline std::atomic<int> total{0};
};

}  // namespace

TEST(SinkNode, BodyWithoutCallbackMemberThatWritesTagsStillSignalsEveryItem) {
  Harness h;
  auto& source = addNewChild<SourceNode<IntSourceBody>>(h.w, "Source");
  auto& sink = addNewChild<SinkNode<TaggingSinkBody, false>>(h.w, "Sink");
  ports_details::makeEdge<0, 0>(&source, &sink);
  ContinueCounter done(h.top.get_tbb_flow_graph());
  tbb::flow::make_edge(sink.continue_msg_port(), done.receiver());
  TaggingSinkBody::total = 0;
  h.parameterise([](ParameterSet& p) { p.findParameterSet("W.Source")->setParameterValue("count", 5); });
  h.run();
  EXPECT_EQ(TaggingSinkBody::total.load(), 0 + 1 + 2 + 3 + 4);
  EXPECT_EQ(done.count(), 5);
  EXPECT_EQ(h.w.completions("Sink"), 5u);
}
