/*
 * Builds small node trees under a TopLevelWorkflow and checks how names, ownership, callbacks,
 * timing and parameters behave as the tree changes. Nodes enter a tree through addNewChild or
 * addChild, and parameters travel both ways: definitions are gathered from the nodes up to the
 * root, values are handed back down by child name. The helper nodes cover three cases: no
 * parameters, a body with parameters, and a node whose parameter definition is empty. Error cases
 * compare the whole message text, so rewording a message in the library breaks these tests.
 */
#include "test_nodes.hpp"

#include <mavo/nodes/add_new_child.hpp>
#include <mavo/nodes/internal/parameterized_body_handler.hpp>
#include <mavo/nodes/top_level_workflow.hpp>
#include <mavo/nodes/workflow.hpp>

#include <parameters/parameter_set.hpp>

#include <gtest/gtest.h>

#include <sstream>

using namespace qarn::mavo;
using mavo_test::messageOf;

namespace {

class PlainNode : public Node {
public:
  // The empty default name makes the workflow generate one when the node is added.
  PlainNode(ITopLevelWorkflow& topLevel, std::string const& name = "") : Node(topLevel, name) {}
};

/// A body with one optional and one required parameter.
struct ScaleBody {
  static void getParameterDefinition(IParameterSet& set) {
    set.addParameter("factor", "multiplier", 2, false);
    set.addParameter("label", "a required text", std::string(), true);
  }
  static void getEventList(std::set<std::string>&) {}
  // The keys must match those declared in getParameterDefinition, and the types given to
  // getParameterValue must match the defaults there (int and std::string).
  void setParameters(IParameterSet const& set) {
    factor = set.getParameterValue<int>("factor");
    label = set.getParameterValue<std::string>("label");
  }
  int factor = 0;
  std::string label;
};

class ScaleNode : public Node, public SerialParameterizedBodyHandler<ScaleBody> {
public:
  ScaleNode(ITopLevelWorkflow& topLevel, std::string const& name) : Node(topLevel, name) {}
  // Reads the live body, so a test sees the value that the last distribution of parameters left
  // there.
  int factor() { return getBody()->body->factor; }
};

/// Takes no parameters and remembers the set it was given.
class EmptyParameterized : public Node, public IParameterized {
public:
  EmptyParameterized(ITopLevelWorkflow& topLevel, std::string const& name) : Node(topLevel, name) {}
  ParameterSet getParameterDefinition() const override { return ParameterSet("ignored"); }
  void setParameters(std::shared_ptr<ParameterSet const> parameters) override { received = std::move(parameters); }
  std::shared_ptr<ParameterSet const> received;
};

}  // namespace

TEST(WorkflowTree, UnnamedChildrenAreNumberedPerWorkflow) {
  TopLevelWorkflow top("top");
  auto& a = addNewChild<Workflow>(top, "A");
  // The generated text carries the base class Node, not PlainNode, followed by a counter starting
  // at 0.
  EXPECT_EQ(addNewChild<PlainNode>(top).getNodeName(), "<qarn::mavo::Node#0>");
  EXPECT_EQ(addNewChild<PlainNode>(top).getNodeName(), "<qarn::mavo::Node#1>");
  // Numbering restarts here because each workflow keeps its own counter; top has already used 0
  // and 1.
  EXPECT_EQ(addNewChild<PlainNode>(a).getNodeName(), "<qarn::mavo::Node#0>");
  // a generated name that collides is refused, and its number stays used up
  addNewChild<PlainNode>(a, "<qarn::mavo::Node#1>");
  // The counter of `a` stands at 1 after the first unnamed child, so the generated name meets the
  // explicit #1 and is refused. The next attempt therefore gets #2.
  EXPECT_THROW(addNewChild<PlainNode>(a), std::runtime_error);
  EXPECT_EQ(addNewChild<PlainNode>(a).getNodeName(), "<qarn::mavo::Node#2>");
  // The three are #0, the explicit #1 and #2; the refused node left no entry.
  EXPECT_EQ(a.getChildNodes().size(), 3u);
}

TEST(WorkflowTree, FullNamesFollowTheTreeWithoutTheRoot) {
  TopLevelWorkflow top("top");
  auto& a = addNewChild<Workflow>(top, "A");
  auto& n = addNewChild<PlainNode>(a, "N");
  auto& direct = addNewChild<PlainNode>(top, "D");
  // Constructed with `top` but never added to it, so it has no parent and its full name is just
  // its own name.
  PlainNode loose(top, "Loose");
  EXPECT_EQ(top.getFullNodeName(), "");
  EXPECT_EQ(direct.getFullNodeName(), "D");
  EXPECT_EQ(n.getFullNodeName(), "A.N");
  EXPECT_EQ(loose.getFullNodeName(), "Loose");
  // Full names follow the current names of the ancestors: renaming the parent changes the child's
  // full name without touching the child.
  a.setNodeName("Renamed");
  EXPECT_EQ(n.getFullNodeName(), "Renamed.N");
}

TEST(WorkflowTree, AddRemoveAndLookupErrorsLeaveTheTreeUnchanged) {
  TopLevelWorkflow top("top");
  auto& a = addNewChild<Workflow>(top, "A");
  auto& n = addNewChild<PlainNode>(a, "N");

  EXPECT_EQ(messageOf<std::runtime_error>([&] { addNewChild<PlainNode>(a, "N"); }),
            "Cannot add child node: The workflow already contains a Node with the same name 'N'.");
  EXPECT_EQ(a.getChildNodes().size(), 1u);

  PlainNode stranger(top, "S");
  EXPECT_EQ(messageOf<std::runtime_error>([&] { a.removeChild(stranger); }), "Node is not a child of ours.");
  EXPECT_EQ(messageOf<std::runtime_error>([&] { a.getChildByName("X"); }),
            "No Node with name X found as direct child of this workflow.");
  EXPECT_EQ(messageOf<std::runtime_error>([&] { top.getChildByName("N"); }),
            "No Node with name N found as direct child of this workflow.");  // direct children only

  std::vector<Workflow*> parents;
  // Registered after `n` was added to `a`, so that first parent is not recorded.
  n.registerNewParentCallback([&parents](Workflow* parent) { parents.push_back(parent); });
  // removeChild hands ownership to the caller. The node itself stays alive at the same address,
  // which keeps the reference `n` valid through the move to `top`.
  std::unique_ptr<Node> removed = a.removeChild(n);
  EXPECT_EQ(removed->getParentNode(), nullptr);
  EXPECT_TRUE(a.getChildNodes().empty());
  top.addChild(std::move(removed));
  EXPECT_EQ(&top.getChildByName("N"), &n);
  // One call per change of parent: null on removal, then the new workflow on adding.
  EXPECT_EQ(parents, (std::vector<Workflow*>{nullptr, &top}));

  auto orphan = std::make_unique<PlainNode>(top, "O");
  // Sets a parent without going through addChild, so the refusal below comes from the node's
  // parent and not from a name clash.
  orphan->setParentNode(&a);
  EXPECT_EQ(messageOf<std::runtime_error>([&] { top.addChild(std::move(orphan)); }), "Node already has a parent Workflow.");
  EXPECT_EQ(messageOf<std::invalid_argument>([&] { top.addChild(nullptr); }), "Cannot add child node: no node given.");
}

TEST(WorkflowTree, CallbacksRunLastRegisteredFirst) {
  TopLevelWorkflow top("top");
  PlainNode node(top, "n");
  std::string order;
  node.registerNewNameCallback([&order](std::string const& name) { order += "1" + name; });
  node.registerNewNameCallback([&order](std::string const& name) { order += "2" + name; });
  node.registerPreparationCallback([&order] { order += "p1"; });
  node.registerPreparationCallback([&order] { order += "p2"; });
  node.setNodeName("x");
  node.prepareForExecution();
  // Each kind of callback unwinds on its own: renaming to "x" gives "2x" then "1x", preparation
  // gives "p2" then "p1".
  EXPECT_EQ(order, "2x1xp2p1");
}

TEST(WorkflowTree, TimeStatisticsAndPreparation) {
  TopLevelWorkflow top("top");
  auto& n = addNewChild<PlainNode>(top, "N");
  // -1 marks a node without recorded times, which keeps it apart from a true average of 0.
  EXPECT_EQ(n.getAverageTime(), -1.0);
  EXPECT_EQ(n.getNumProcessedItems(), 0u);
  n.recordNewTime(std::chrono::duration<double>(1.0));
  n.recordNewTime(std::chrono::duration<double>(2.0));
  EXPECT_EQ(n.getAverageTime(), 1.5);
  EXPECT_EQ(n.getProcessingTimes(), (std::vector<double>{1.0, 2.0}));
  // Preparing the root reaches its children and drops the times of the earlier run.
  top.prepareForExecution();
  EXPECT_EQ(n.getNumProcessedItems(), 0u);
}

TEST(WorkflowTree, HierarchyAndTimeStatisticsPrintouts) {
  TopLevelWorkflow top("Top");
  auto& ms = addNewChild<Workflow>(top, "Ms");
  auto& clustering = addNewChild<PlainNode>(ms, "Clustering");
  addNewChild<PlainNode>(ms, "Idle");
  auto& inner = addNewChild<Workflow>(ms, "Inner");
  auto& deep = addNewChild<PlainNode>(inner, "Deep");
  addNewChild<PlainNode>(top, "Writer");
  clustering.recordNewTime(std::chrono::duration<double>(0.5));
  clustering.recordNewTime(std::chrono::duration<double>(0.25));
  deep.recordNewTime(std::chrono::duration<double>(1.0 / 3.0));
  // A workflow's time is its own record, not a sum over its children: Ms prints 2s whatever
  // Clustering and Deep recorded.
  ms.recordNewTime(std::chrono::duration<double>(2.0));

  std::ostringstream hierarchy;
  top.printHierarchy(0, hierarchy);
  EXPECT_EQ(hierarchy.str(),
            "Workflow hierarchy:\n"
            "Top\n"
            "  Ms\n"
            "    Clustering\n"
            "    Idle\n"
            "    Inner\n"
            "      Deep\n"
            "  Writer\n"
            "\n");

  std::ostringstream statistics;
  top.printTimeStatistics(0, statistics);
  // Idle and Writer have no times and are left out, while Inner has none either but stays as the
  // path to Deep. Clustering shows (0.5 + 0.25) / 2 = 0.375, and 1/3 appears with the stream's
  // default six significant digits.
  EXPECT_EQ(statistics.str(),
            "Time statistics (only listing nodes that collect such statistics):\n"
            "Top\n"
            "  Ms [NUM PROCESSED ITEMS = 1; AVG WALLTIME PER ITEM = 2s]\n"
            "    Clustering [NUM PROCESSED ITEMS = 2; AVG WALLTIME PER ITEM = 0.375s]\n"
            "    Inner\n"
            "      Deep [NUM PROCESSED ITEMS = 1; AVG WALLTIME PER ITEM = 0.333333s]\n"
            "\n");

  std::ostringstream empty;
  TopLevelWorkflow("Lonely").printHierarchy(0, empty);
  EXPECT_EQ(empty.str(), "Workflow hierarchy:\nLonely\n\n");
}

TEST(WorkflowTree, ParameterDefinitionFollowsNodeNames) {
  TopLevelWorkflow top("Top");
  auto& a = addNewChild<Workflow>(top, "A");
  addNewChild<ScaleNode>(a, "B");
  addNewChild<PlainNode>(a, "Plain");
  addNewChild<Workflow>(top, "EmptyWorkflow");
  // Renamed before the definition is requested, so the keys must carry the new name.
  a.setNodeName("Renamed");

  ParameterSet const definition = top.getParameterDefinition();
  EXPECT_EQ(definition.getName(), "Top");
  // Plain adds no key, and EmptyWorkflow, having no parameters below it, gets no set at all.
  EXPECT_EQ(definition.getKeys(), (std::vector<std::string>{"Renamed.B.factor", "Renamed.B.label"}));
  EXPECT_FALSE(definition.findParameterSet("EmptyWorkflow"));
  EXPECT_EQ(definition.getChildParameterSet("Renamed")->getName(), "Renamed");
}

TEST(WorkflowTree, ParametersAreDistributedByChildName) {
  TopLevelWorkflow top("Top");
  auto& a = addNewChild<Workflow>(top, "A");
  auto& b = addNewChild<ScaleNode>(a, "B");
  addNewChild<PlainNode>(a, "Plain");
  auto& empty = addNewChild<EmptyParameterized>(a, "Empty");

  ParameterSet definition = top.getParameterDefinition();
  definition.setParameterValue("A.B.factor", 5);
  definition.setParameterValue("A.B.label", std::string("x"));
  // The set passed in is already the one for A, so `a` looks up its children directly by name,
  // here "B".
  a.setParameters(definition.getChildParameterSet("A"));
  EXPECT_EQ(b.factor(), 5);
  // Must be an ASSERT, since the following lines dereference the pointer.
  ASSERT_TRUE(empty.received);
  EXPECT_TRUE(empty.received->empty());
  // The name is neither "Empty" nor "ignored", so a node without parameters receives a blank set
  // and not its own definition.
  EXPECT_EQ(empty.received->getName(), "");

  // a child with parameters but no entry stops the distribution
  ParameterSet lacking("A");
  // The set is named like the workflow but holds nothing, so the lookup for B fails and the
  // message names that child.
  EXPECT_EQ(messageOf<std::runtime_error>([&] { a.setParameters(std::make_shared<ParameterSet const>(lacking)); }),
            "Parameter set lacks entry for B");
}
