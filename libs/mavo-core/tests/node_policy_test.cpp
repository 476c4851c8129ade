// How each body-running node kind reacts to an event of its body, per policy.

#include "node_template_support.hpp"

#include <mavo/nodes/algorithm_node.hpp>
#include <mavo/nodes/sink_node.hpp>
#include <mavo/nodes/source_node.hpp>

#include <gtest/gtest.h>

#include <optional>

using namespace node_test;

namespace {

enum class Kind { Source, Algorithm, Sink };

struct Case {
  char const* label;
  std::optional<EventPolicy> policy;  // none: the body throws an undeclared name
  int itemsOut;
  int signals;  // continue / done signals; not checked for sources, nor after a cancellation (no task runs then)
  int timesAndCompletions;
  bool abortFlag;
  char const* policyText;
};

struct Outcome {
  int itemsOut = 0;
  int signals = 0;
  std::size_t times = 0;
  std::size_t completions = 0;
  std::vector<CoreEvent> events;
  bool cancelled = false;
  std::vector<std::string> messages;  // every log line as "LEVEL message"
};

/// One item whose body raises the event, through a node of the given kind named "Node".
Outcome runOne(Kind kind, Case const& c) {
  Harness h;
  std::string const eventName = c.policy ? "Boom" : "Undeclared";
  ContinueCounter signals(h.top.get_tbb_flow_graph());
  Collector& collector = addNewChild<Collector>(h.w, "Collector");
  GenericNodeBase* node = nullptr;
  Node* asNode = nullptr;
  std::string bodyPath = "W.Node";
  if (kind == Kind::Source) {
    auto& source = addNewChild<SourceNode<IntSourceBody>>(h.w, "Node");
    ports_details::makeEdge<0, 0>(&source, &collector);
    node = &source;
    asNode = &source;
  } else {
    auto& feed = addNewChild<SourceNode<IntSourceBody>>(h.w, "Feed");
    if (kind == Kind::Algorithm) {
      auto& algorithm = addNewChild<AlgorithmNode<AddOneBody>>(h.w, "Node");
      ports_details::makeEdge<0, 0>(&feed, &algorithm);
      ports_details::makeEdge<0, 0>(&algorithm, &collector);
      tbb::flow::make_edge(algorithm.continue_port(), signals.receiver());
      node = &algorithm;
      asNode = &algorithm;
    } else {
      auto& sink = addNewChild<SinkNode<IntSinkBody, true>>(h.w, "Node");
      ports_details::makeEdge<0, 0>(&feed, &sink);
      tbb::flow::make_edge(sink.continue_msg_port(), signals.receiver());
      node = &sink;
      asNode = &sink;
    }
  }
  if (c.policy) node->setEventPolicy("Boom", *c.policy);
  h.parameterise([&](ParameterSet& p) {
    auto set = p.findParameterSet(bodyPath);
    set->setParameterValue("eventAt", 0);
    set->setParameterValue("eventName", eventName);
    if (kind == Kind::Source) set->setParameterValue("count", 1);
    if (kind != Kind::Source) p.findParameterSet("W.Feed")->setParameterValue("count", 1);
  });
  h.run();

  Outcome o;
  o.itemsOut = static_cast<int>(collector.items.items().size());
  o.signals = signals.count();
  o.times = asNode->getNumProcessedItems();
  o.completions = h.w.completions("Node");
  o.events = h.drainEvents();
  o.cancelled = h.top.wasAborted();
  o.messages = h.log->messages();
  return o;
}

}  // namespace

TEST(NodePolicies, EveryNodeKindFollowsThePolicyOfItsBodysEvent) {
  Case const cases[] = {
      {"Continue", EventPolicy::Continue, 1, 1, 1, false, "Continue"},
      // a suppressed item still sends its continue / done signal, so that a limiter gets its slot back
      {"SuppressOutput", EventPolicy::SuppressOutput, 0, 1, 0, false, "SuppressOutput"},
      {"AbortWorkflow", EventPolicy::AbortWorkflow, 0, 1, 0, true, "AbortWorkflow"},
      {"undeclared name", std::nullopt, 0, 1, 0, true, "AbortWorkflow"},
  };
  for (Kind kind : {Kind::Source, Kind::Algorithm, Kind::Sink}) {
    for (Case const& c : cases) {
      SCOPED_TRACE(std::string(c.label) + ", kind " + std::to_string(static_cast<int>(kind)));
      Outcome const o = runOne(kind, c);
      // a sink sends nothing on; an algorithm node's continue item carries the body's output
      int const expectedOut = kind == Kind::Sink ? 0 : c.itemsOut;
      EXPECT_EQ(o.itemsOut, expectedOut);
      if (kind != Kind::Source && c.signals >= 0) {
        EXPECT_EQ(o.signals, c.signals);
      }
      EXPECT_EQ(o.times, static_cast<std::size_t>(c.timesAndCompletions));
      EXPECT_EQ(o.completions, static_cast<std::size_t>(c.timesAndCompletions));
      ASSERT_EQ(o.events.size(), 1u);
      EXPECT_EQ(o.events[0].getPathName(), c.policy ? "W.Node.Boom" : "W.Node.Undeclared");
      EXPECT_EQ(o.events[0].getInfo(), "at 0");
      EXPECT_EQ(o.events[0].getAbortFlag(), c.abortFlag);
      EXPECT_EQ(o.cancelled, c.abortFlag);
      // the event leaves the node under its bare name; the full node name says where it came from
      std::string const name = c.policy ? "Boom" : "Undeclared";
      std::vector<std::string> expectedLines = {"INFO W.Node produced event: [@] " + name +
                                                " (at 0); proceeding according to policy: " + c.policyText};
      if (!c.policy) expectedLines.push_back("WARN algorithm has thrown an event not listed by getEventList(): Undeclared");
      EXPECT_EQ(o.messages, expectedLines);
    }
  }
}
