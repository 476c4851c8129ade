#include "test_nodes.hpp"

#include <mavo/nodes/add_new_child.hpp>
#include <mavo/nodes/internal/generic_node_base.hpp>
#include <mavo/nodes/processing_event.hpp>
#include <mavo/nodes/top_level_workflow.hpp>

#include <parameters/parameter_set.hpp>

#include <gtest/gtest.h>

using namespace qarn::mavo;
using mavo_test::IntItem;
using mavo_test::messageOf;

namespace {

class EventNode : public Node, public GenericNodeBase {
public:
  EventNode(ITopLevelWorkflow& topLevel, std::string const& name, std::set<std::string> const& events)
      : Node(topLevel, name), GenericNodeBase(topLevel, *this) {
    getEventListRef() = events;
  }
};

class PlainNode : public Node {
public:
  PlainNode(ITopLevelWorkflow& topLevel, std::string const& name) : Node(topLevel, name) {}
};

/// A workflow that takes its children's progress reports.
class ProgressWorkflow : public Workflow, public IProgressReportReceiver {
public:
  using Workflow::Workflow;
  void processProgressReport(std::string const& sender, Taggable const&, double fraction) override {
    reports.emplace_back(sender, fraction);
  }
  std::vector<std::pair<std::string, double>> reports;
};

/// A run-ready tree: T -> A -> B -> N (events E, F), T -> R (events E1, E2), T -> P (plain).
struct Tree {
  TopLevelWorkflow top{"T"};
  Workflow& a = addNewChild<Workflow>(top, "A");
  Workflow& b = addNewChild<Workflow>(a, "B");
  EventNode& n = addNewChild<EventNode>(b, "N", std::set<std::string>{"E", "F"});
  EventNode& r = addNewChild<EventNode>(top, "R", std::set<std::string>{"E1", "E2"});
  PlainNode& p = addNewChild<PlainNode>(top, "P");

  void openQueue() { top.setParameters(top.getParameterDefinition()); }
  std::vector<CoreEvent> drain() {
    std::vector<CoreEvent> events;
    while (auto event = top.tryPopEventQueue()) events.push_back(*event);
    return events;
  }
};

}  // namespace

TEST(EventRouting, EmptyWorkflowHasNoEvents) {
  TopLevelWorkflow top("T");
  EXPECT_TRUE(top.getEventList().empty());
  EXPECT_FALSE(top.eventExists("X"));
  EXPECT_FALSE(top.eventExists("X.Y"));
  EXPECT_EQ(messageOf([&] { top.getEventPolicy("X.Y"); }), "Event X.Y not found.");
  EXPECT_EQ(messageOf([&] { top.getEventPolicy("X"); }), "Event X not found.");
}

TEST(EventRouting, ListsExistenceAndPoliciesFollowTheTree) {
  Tree t;
  EXPECT_EQ(t.top.getEventList(), (std::set<std::string>{"A.B.N.E", "A.B.N.F", "R.E1", "R.E2"}));
  EXPECT_TRUE(t.top.eventExists("A.B.N.E"));
  EXPECT_FALSE(t.top.eventExists("A.B.N.G"));
  EXPECT_FALSE(t.top.eventExists("P.E"));  // not an event producer
  t.n.setEventPolicy("E", EventPolicy::Continue);
  EXPECT_EQ(t.top.getEventPolicy("A.B.N.E"), EventPolicy::Continue);
  EXPECT_EQ(t.top.getEventPolicy("A.B.N.F"), EventPolicy::AbortWorkflow);  // none set
  EXPECT_EQ(messageOf([&] { t.top.getEventPolicy("P.E"); }), "Event P.E not found.");
}

TEST(EventRouting, MappingRenamesForTheLevelsAbove) {
  Tree t;
  t.n.setEventPolicy("F", EventPolicy::SuppressOutput);
  t.a.mapEvent("B.N.F", "Failure");
  EXPECT_EQ(t.top.getEventList(), (std::set<std::string>{"A.B.N.E", "A.Failure", "R.E1", "R.E2"}));
  EXPECT_TRUE(t.top.eventExists("A.Failure"));
  EXPECT_TRUE(t.top.eventExists("A.B.N.F"));  // the unmapped form still exists below
  EXPECT_EQ(t.top.getEventPolicy("A.Failure"), EventPolicy::SuppressOutput);
  EXPECT_EQ(messageOf([&] { t.top.mapEvent("A.B.N.F", "Other"); }), "Event 'A.B.N.F' already mapped.");
  EXPECT_EQ(messageOf([&] { t.top.mapEvent("A.B.N.G", "Other"); }), "Event 'A.B.N.G' doesn't exist.");

  // two sources mapped to one name appear once; a dot-less name can be mapped only once it is a new name
  t.top.mapEvent(t.r, "E1", "Shared");
  t.top.mapEvent("R.E2", "Shared");
  EXPECT_EQ(t.top.getEventList(), (std::set<std::string>{"A.B.N.E", "A.Failure", "Shared"}));
  EXPECT_EQ(messageOf([&] { t.top.mapEvent("Unknown", "X"); }), "Event 'Unknown' doesn't exist.");
  t.top.mapEvent("Shared", "Renamed");
  EXPECT_TRUE(t.top.eventExists("Renamed"));
  EXPECT_EQ(t.top.getEventPolicy("Renamed"), EventPolicy::AbortWorkflow);
}

TEST(EventRouting, DotlessMappingsThatReferToThemselvesAreRefused) {
  Tree t;
  t.top.mapEvent("R.E1", "A1");
  EXPECT_EQ(messageOf([&] { t.top.mapEvent("A1", "A1"); }), "Event 'A1' can't be mapped to itself.");
  t.top.mapEvent("A1", "B1");
  // B1 -> A1 would make the name resolution of A1 and B1 chase each other
  std::string const cycle = messageOf([&] { t.top.mapEvent("B1", "A1"); });
  EXPECT_NE(cycle.find("can't be mapped to 'A1'"), std::string::npos) << cycle;
  EXPECT_EQ(t.top.getEventPolicy("B1"), EventPolicy::AbortWorkflow);
  EXPECT_FALSE(t.top.eventExists("A1.x"));
}

TEST(EventRouting, EventsReachTheQueueWithPathsMappingsAndFlags) {
  Tree t;
  t.n.setEventPolicy("E", EventPolicy::Continue);
  t.a.mapEvent("B.N.F", "Failure");
  t.top.mapEvent("A.Failure", "TopFailure");
  t.openQueue();

  EXPECT_TRUE(t.n.sendEventUpstream(ProcessingEvent("E", "info")) == EventPolicy::Continue);
  EXPECT_FALSE(t.top.wasAborted());
  EXPECT_TRUE(t.n.sendEventUpstream(ProcessingEvent("F", "")) == EventPolicy::AbortWorkflow);
  EXPECT_TRUE(t.r.sendEventUpstream(ProcessingEvent("Undeclared", "")) == EventPolicy::AbortWorkflow);
  EXPECT_TRUE(t.top.wasAborted());  // an event with abort flag marks the run as not completed

  auto const events = t.drain();
  ASSERT_EQ(events.size(), 3u);
  EXPECT_EQ(events[0].getPathName(), "A.B.N.E");
  EXPECT_EQ(events[0].getInfo(), "info");
  EXPECT_FALSE(events[0].getAbortFlag());
  EXPECT_EQ(events[1].getPathName(), "TopFailure");
  EXPECT_TRUE(events[1].getAbortFlag());
  EXPECT_EQ(events[2].getPathName(), "R.Undeclared");
  EXPECT_TRUE(events[2].getAbortFlag());
}

TEST(GenericNodeBase, PoliciesOnlyForDeclaredEvents) {
  Tree t;
  EXPECT_EQ(messageOf([&] { t.r.setEventPolicy("E3", EventPolicy::Continue); }), "E3: not listed by getEventList().");
  t.r.setEventPolicy("E1", EventPolicy::Continue);
  t.r.setEventPolicy("E1", EventPolicy::SuppressOutput);
  EXPECT_EQ(t.r.getEventPolicy("E1"), EventPolicy::SuppressOutput);
  EXPECT_EQ(t.r.getEventPolicy("E3"), EventPolicy::AbortWorkflow);
}

TEST(GenericNodeBase, ReportedEventsApplyTheirPolicyWithoutInterrupting) {
  struct Case {
    EventPolicy policy;
    bool aborts;
  } const cases[] = {{EventPolicy::Continue, false}, {EventPolicy::SuppressOutput, false}, {EventPolicy::AbortWorkflow, true}};
  for (auto const& c : cases) {
    Tree t;
    t.r.setEventPolicy("E1", c.policy);
    t.openQueue();
    IntItem item = mavo_test::makeIntItem(1);
    auto callback = t.r.createCallback(item);
    callback->reportEvent(ProcessingEvent("E1", "reported"));
    EXPECT_EQ(t.top.wasAborted(), c.aborts);
    auto const events = t.drain();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].getAbortFlag(), c.aborts);
  }
}

TEST(GenericNodeBase, UnknownPolicyValueIsRefusedAfterTheEventWasSent) {
  class OddPolicyNode : public EventNode {
  public:
    using EventNode::EventNode;
    EventPolicy getEventPolicy(std::string const&) const override { return static_cast<EventPolicy>(7); }
  };
  TopLevelWorkflow top("T");
  auto& node = addNewChild<OddPolicyNode>(top, "Odd", std::set<std::string>{"E"});
  top.setParameters(top.getParameterDefinition());
  EXPECT_EQ(messageOf([&] { node.reactToEvent(ProcessingEvent("E", "")); }), "Unsupported policy.");
  EXPECT_EQ(messageOf([&] { node.processEvent(ProcessingEvent("E", "")); }), "Unsupported policy.");
  auto event = top.tryPopEventQueue();
  ASSERT_TRUE(event);
  EXPECT_EQ(event->getPathName(), "Odd.E");
}

TEST(GenericNodeBase, ProgressFollowsTheParentAndItsName) {
  TopLevelWorkflow top("T");
  auto& first = addNewChild<ProgressWorkflow>(top, "First");
  auto& second = addNewChild<ProgressWorkflow>(top, "Second");
  auto& node = addNewChild<EventNode>(first, "N", std::set<std::string>{});
  IntItem item = mavo_test::makeIntItem(1);

  node.createCallback(item)->reportProgress(1.5);  // passed on unchanged
  node.progressComplete(item);
  EXPECT_EQ(first.reports, (std::vector<std::pair<std::string, double>>{{"N", 1.5}, {"N", 1.0}}));

  second.addChild(first.removeChild(node));
  node.setNodeName("Moved");
  node.progressComplete(item);
  EXPECT_EQ(second.reports, (std::vector<std::pair<std::string, double>>{{"Moved", 1.0}}));

  auto detached = second.removeChild(node);
  node.progressComplete(item);  // no receiver: nothing happens
  node.createCallback(item)->reportProgress(0.5);
  EXPECT_EQ(second.reports.size(), 1u);
}

TEST(GenericNodeBase, CallbackNeedsAnItemWithId) {
  TopLevelWorkflow top("T");
  auto& node = addNewChild<EventNode>(top, "N", std::set<std::string>{});
  EXPECT_EQ(messageOf([&] { node.createCallback(IntItem()); }), "Cannot get algorithm callback: item has no id");
  EXPECT_EQ(messageOf([] { NodeAlgorithmCallback().reportProgress(0.5); }), "NodeAlgorithmCallback::item not initialized.");
  EXPECT_FALSE(NodeAlgorithmCallback().cancellationRequested());
}
