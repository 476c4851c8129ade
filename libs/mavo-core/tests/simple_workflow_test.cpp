/*
 * Runs small sub-workflows between an item source and a collector and checks the bookkeeping
 * SimpleWorkflow does at its two recorder nodes: a number and an entry time for each entering
 * item, a count and an average time at the exit. Through builds source, workflow and collector as
 * one chain and sets the parameters, so a test only runs it and looks at the collected items.
 * Numbers and entry times are read back from the items, so whatever works inside a workflow has to
 * keep the tags up to the exit. The last test adds progress reports, which pass from two weighted
 * children through their workflow to the enclosing one.
 */
#include "flow_fixtures.hpp"

#include <mavo/nodes/algorithm_node.hpp>
#include <mavo/nodes/function_node.hpp>
#include <mavo/nodes/simple_workflow.hpp>

#include <boost/any.hpp>
#include <boost/mpl/vector.hpp>

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <mutex>
#include <set>
#include <string>

using namespace qarn::mavo;
using namespace flow_test;

namespace {

using L = boost::mpl::vector<int>;
using Item = ItemOf<L>;
using Clock = EntryTimeClock;

/// Entry straight to exit.
class PassThrough : public SimpleWorkflow<L, L> {
public:
  PassThrough(ITopLevelWorkflow& topLevel, std::string const& name) : SimpleWorkflow<L, L>(topLevel, name) {
    ports_details::makeEdge<0, 0>(entryTimeRecorder, exitTimeRecorder);
  }
};

/// Entry -> a nested PassThrough -> exit.
class Outer : public SimpleWorkflow<L, L> {
public:
  // The nested workflow is added in the initialiser list because a reference member has to be
  // bound there. The base constructor has run by then, so the two recorders are children 0 and 1
  // and "Inner" becomes child 2.
  Outer(ITopLevelWorkflow& topLevel, std::string const& name)
      : SimpleWorkflow<L, L>(topLevel, name), inner(addNewChild<PassThrough>(*this, "Inner")) {
    ports_details::makeEdge<0, 0>(entryTimeRecorder, &inner);
    // An item that gets here has passed two entry recorders, so it carries two entry times under
    // different tag names.
    ports_details::makeEdge<0, 0>(&inner, exitTimeRecorder);
  }
  PassThrough& inner;
};

/// Makes new items without the entering item's tags inside.
class Forgetful : public SimpleWorkflow<L, L> {
public:
  Forgetful(ITopLevelWorkflow& topLevel, std::string const& name) : SimpleWorkflow<L, L>(topLevel, name) {
    // Item(item.getData()) takes over the payload pointers but none of the tags. The exit recorder
    // then finds no entry time on the new item.
    auto& fresh = addNewChild<FunctionNode<L, L>>(*this, [](Item const& item) { return Item(item.getData()); }, "Fresh");
    ports_details::makeEdge<0, 0>(entryTimeRecorder, &fresh);
    ports_details::makeEdge<0, 0>(&fresh, exitTimeRecorder);
  }
};

// Payloads run from 0 to count - 1, each in its own shared object; a count of 0 gives an empty
// vector.
std::vector<Item> items(int count) {
  std::vector<Item> made;
  for (int i = 0; i < count; ++i) made.push_back(makeItem<L>(std::make_shared<int>(i)));
  return made;
}

template <class W>
struct Through : Harness {
  explicit Through(int count)
      : source(addNewChild<ItemSource<L>>(top, "Source", items(count))),
        workflow(addNewChild<W>(top, "Sub")),
        out(addNewChild<Collector<L>>(top, "Out")) {
    ports_details::makeEdge<0, 0>(&source, &workflow);
    ports_details::makeEdge<0, 0>(&workflow, &out);
    // Comes last, when all three nodes exist and are connected.
    parameterise();
  }
  ItemSource<L>& source;
  W& workflow;
  Collector<L>& out;
};

}  // namespace

TEST(SimpleWorkflow, NumbersEveryEnteringItemOnceAndTimesEveryLeavingOne) {
  Through<PassThrough> t(200);
  // Read before the run starts, so it is a lower bound for every entry time recorded during it.
  Clock::time_point const before = Clock::now();
  t.run();
  auto const left = t.out.items();
  ASSERT_EQ(left.size(), 200u);
  auto const numberOf = t.workflow.getNumberFunction();
  std::set<std::size_t> numbers;
  for (auto const& item : left) {
    numbers.insert(numberOf(item));
    EXPECT_GE(boost::any_cast<Clock::time_point>(item.getTagAny(t.workflow.getEntryTimeTagName())), before);
  }
  EXPECT_EQ(numbers.size(), 200u);
  // The set is ordered, so rbegin is the largest number. 200 different unsigned numbers with 199
  // as the largest can only be 0 to 199, without gaps.
  EXPECT_EQ(*numbers.rbegin(), 199u);
  EXPECT_EQ(t.workflow.getNumProcessedItems(), 200u);
  EXPECT_GE(t.workflow.getAverageTime(), 0.0);

  // A second run: the statistics start again, the numbers go on.
  t.out.clear();
  t.run();
  EXPECT_EQ(t.workflow.getNumProcessedItems(), 200u);
  // The first run used up 0 to 199. The collector was cleared before this run, so only items of
  // the second run are checked here.
  for (auto const& item : t.out.items()) EXPECT_GE(numberOf(item), 200u);
}

TEST(SimpleWorkflow, RecordersComeFirstAndTagNamesDifferPerWorkflow) {
  Through<Outer> t(3);
  auto const children = t.workflow.getChildNodes();
  ASSERT_EQ(children.size(), 3u);
  EXPECT_EQ(children[0]->getNodeName(), "EntryTimeRecorder");
  EXPECT_EQ(children[1]->getNodeName(), "ExitTimeRecorder");
  PassThrough& inner = t.workflow.inner;
  EXPECT_NE(t.workflow.getEntryTimeTagName(), inner.getEntryTimeTagName());
  EXPECT_NE(t.workflow.getTagString(), inner.getTagString());
  // rfind with start position 0 can match at the very beginning only, which makes this a "starts
  // with" test.
  EXPECT_EQ(t.workflow.getEntryTimeTagName().rfind("SimpleWorkflow #0x", 0), 0u);

  t.run();
  auto const left = t.out.items();
  ASSERT_EQ(left.size(), 3u);
  for (auto const& item : left) {
    auto const outerEntry = boost::any_cast<Clock::time_point>(item.getTagAny(t.workflow.getEntryTimeTagName()));
    auto const innerEntry = boost::any_cast<Clock::time_point>(item.getTagAny(inner.getEntryTimeTagName()));
    // The outer recorder stamps the item before the inner one does. Both readings may fall on the
    // same clock tick, so equal times are accepted.
    EXPECT_LE(outerEntry, innerEntry);
    // The inner workflow counts for itself: three items get numbers below 3 there, whatever the
    // outer workflow gave them.
    EXPECT_LT(inner.getNumberFunction()(item), 3u);
  }
  EXPECT_EQ(inner.getNumProcessedItems(), 3u);
  EXPECT_EQ(t.workflow.getNumProcessedItems(), 3u);
}

TEST(SimpleWorkflow, AnItemMadeInsideWithoutTheEntryTagsFailsAtTheExit) {
  Through<Forgetful> t(1);
  EXPECT_EQ(messageOf([&] { t.run(); }), "requested non-existing tag \"" + t.workflow.getEntryTimeTagName() + "\".");
  // The failure comes before the item is counted as processed.
  EXPECT_EQ(t.workflow.getNumProcessedItems(), 0u);
}

namespace {

struct AddOne {
  using input_typelist = L;
  using output_typelist = L;
  static void getParameterDefinition(IParameterSet&) {}
  static void getEventList(std::set<std::string>&) {}
  void setParameters(IParameterSet const&) {}
  void process(int const& in, int& out) const { out = in + 1; }
};

/// Entry -> First -> Second -> exit, both children weighted in one group.
class TwoSteps : public SimpleWorkflow<L, L> {
public:
  TwoSteps(ITopLevelWorkflow& topLevel, std::string const& name)
      : SimpleWorkflow<L, L>(topLevel, name),
        first(addNewChild<AlgorithmNode<AddOne>>(*this, "First")),
        second(addNewChild<AlgorithmNode<AddOne>>(*this, "Second")) {
    ports_details::makeEdge<0, 0>(entryTimeRecorder, &first);
    ports_details::makeEdge<0, 0>(&first, &second);
    ports_details::makeEdge<0, 0>(&second, exitTimeRecorder);
    // The group is declared before the nodes that name it. The weights 0.25 and 0.75 add up to 1,
    // so an entry for which both children are done stands at exactly 1.0.
    addProgressGroup("steps", 1.0);
    addProgressNode(first, 0.25, "steps");
    addProgressNode(second, 0.75, "steps");
  }
  AlgorithmNode<AddOne>& first;
  AlgorithmNode<AddOne>& second;
};

/// Takes the averaged reports of its child workflow.
class ProgressSink : public Workflow, public IProgressReportReceiver {
public:
  using Workflow::Workflow;
  // Reports can come from several worker threads at once, so the lock guards the counter. The name
  // check leaves out the reports of "Source" and "Out". Comparing with 1.0 exactly works because
  // 0.25 and 0.75 have exact binary forms and their sum is not rounded.
  void processProgressReport(std::string const& sender, Taggable const&, double fraction) override {
    std::lock_guard<std::mutex> lock(mutex_);
    if (sender == "Sub" && fraction == 1.0) ++completed;
  }
  // Read without the lock by the test, which does so only after the run has ended.
  int completed = 0;

private:
  std::mutex mutex_;
};

}  // namespace

TEST(SimpleWorkflow, ChildrenProgressIsAveragedPerEntryNumberAndEveryItemReachesOne) {
  Harness h;
  // The sink has to be the parent of "Sub", not its neighbour, because a workflow passes its
  // averaged progress upwards.
  auto& outer = addNewChild<ProgressSink>(h.top, "Outer");
  auto& source = addNewChild<ItemSource<L>>(outer, "Source", items(50));
  auto& sub = addNewChild<TwoSteps>(outer, "Sub");
  auto& out = addNewChild<Collector<L>>(outer, "Out");
  ports_details::makeEdge<0, 0>(&source, &sub);
  ports_details::makeEdge<0, 0>(&sub, &out);
  h.parameterise();
  h.run();
  EXPECT_EQ(out.items().size(), 50u);
  EXPECT_EQ(outer.completed, 50) << "the final value of every entry is passed on";
  // An entry that has reached 1.0 is no longer tracked, so nothing piles up over a run.
  EXPECT_EQ(sub.getNumTrackedItems(), 0u);
}
