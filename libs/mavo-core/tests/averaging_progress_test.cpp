/*
 * Feeds progress reports by hand into an averaging workflow and checks which totals reach the
 * workflow above it. A report names a child, carries an item tagged with a number and gives a
 * fraction; the averaging side combines the weighted fractions per item number and forwards the
 * total under its own name. Time comes from a fixture member that moves only when a test says so,
 * which makes the throttle repeatable. Children count only once registered, and
 * prepareForExecution() drops what earlier reports left behind.
 */
#include "flow_fixtures.hpp"

#include <mavo/nodes/averaging_progress_reporter.hpp>
#include <mavo/nodes/internal/generic_node_base.hpp>
#include <mavo/nodes/workflow.hpp>

#include <gtest/gtest.h>

#include <chrono>
#include <mutex>
#include <utility>
#include <vector>

using namespace qarn::mavo;
using namespace flow_test;

namespace {

using namespace std::chrono_literals;

/// Receives what the averaging reporter passes on.
class Receiver : public Workflow, public IProgressReportReceiver {
public:
  using Workflow::Workflow;
  void processProgressReport(std::string const& sender, Taggable const&, double fraction) override {
    std::lock_guard<std::mutex> lock(mutex_);
    reports.emplace_back(sender, fraction);
  }
  std::vector<double> fractions() const {
    std::lock_guard<std::mutex> lock(mutex_);
    std::vector<double> values;
    for (auto const& report : reports) values.push_back(report.second);
    return values;
  }
  std::vector<std::pair<std::string, double>> reports;

private:
  mutable std::mutex mutex_;
};

class Averaging : public Workflow, public AveragingProgressReporter {
public:
  // Workflow is listed first among the bases, so it is fully constructed when the reporter base
  // receives *this.
  Averaging(ITopLevelWorkflow& topLevel, std::string const& name)
      : Workflow(topLevel, name), AveragingProgressReporter(*this, topLevel.getLogger(), name) {}
};

/// A child that reports progress (a ProgressReporter through its generic node base).
class Child : public Node, public GenericNodeBase {
public:
  Child(ITopLevelWorkflow& topLevel, std::string const& name) : Node(topLevel, name), GenericNodeBase(topLevel, *this) {}
};

Taggable itemNumbered(std::size_t number) {
  Taggable item;
  // Stored as std::size_t because the fixture's number function casts to exactly that type; an int
  // here would make any_cast throw.
  item.setTag("n", number);
  return item;
}

/// Receiver "Up" > averaging workflow "Avg" > children, with a hand-driven clock.
struct Fixture : Harness {
  Fixture() {
    // Reads the member at each call, so a change to `now` takes effect with the next report.
    avg.setClock([this] { return now; });
    avg.setProgressNumberFunction([](Taggable const& item) { return boost::any_cast<std::size_t>(item.getTagAny("n")); });
  }
  void report(Child& child, std::size_t number, double fraction, std::chrono::milliseconds later = 0ms) {
    // The clock moves before the report is made, so `later` counts from the previous report,
    // whether or not that one was forwarded.
    now += later;
    avg.processProgressReport(child.getNodeName(), itemNumbered(number), fraction);
  }
  // The members are initialised in declaration order and each one is the parent of the next, so
  // up, avg and the children must stay in this sequence.
  Receiver& up = addNewChild<Receiver>(top, "Up");
  Averaging& avg = addNewChild<Averaging>(up, "Avg");
  Child& first = addNewChild<Child>(avg, "First");
  Child& second = addNewChild<Child>(avg, "Second");
  std::chrono::steady_clock::time_point now = std::chrono::steady_clock::time_point() + 1000s;
};

}  // namespace

TEST(AveragingProgress, ASingleNodePassesEveryFractionUnchangedAndUnthrottled) {
  Fixture f;
  f.avg.addProgressNode(f.first, 0.5);
  // All three reports share one clock reading, so a throttle would stop the second and third.
  // Neither the weight 0.5 nor a cap applies: 1.5 arrives as 1.5.
  for (double fraction : {0.1, 0.2, 1.5}) f.report(f.first, 0, fraction);
  EXPECT_EQ(f.up.fractions(), (std::vector<double>{0.1, 0.2, 1.5}));
  EXPECT_EQ(f.up.reports.at(0).first, "Avg");
}

TEST(AveragingProgress, WeightsGroupsThrottleAndTheFinalValueOfAnItem) {
  Fixture f;
  f.avg.addProgressGroup("all", 1.0);
  f.avg.addProgressNode(f.first, 0.3, "all");
  f.avg.addProgressNode(f.second, 0.7, "all");

  f.report(f.first, 7, 1.0);          // first forward: 0.3
  f.report(f.second, 7, 0.5, 200ms);  // 0.3 + 0.35
  f.report(f.second, 7, 0.6, 50ms);   // within 0.1 s: stored only
  // The last forward was at 200 ms and this report comes at 260 ms, only 60 ms later.
  f.report(f.second, 8, 0.6, 10ms);   // other item, still within 0.1 s: stored only
  // ASSERT, because the next line indexes the second element.
  ASSERT_EQ(f.up.fractions().size(), 2u);
  EXPECT_DOUBLE_EQ(f.up.fractions()[1], 0.65);
  EXPECT_EQ(f.avg.getNumTrackedItems(), 2u);

  // The last report of item 7 comes within 0.1 s of the previous forward and is still passed on.
  f.report(f.second, 7, 1.0, 1ms);
  ASSERT_EQ(f.up.fractions().size(), 3u);
  // Both nodes are now at 1.0 for item 7: 0.3 + 0.7 = 1.0. The 0.6 stored for item 8 plays no
  // part.
  EXPECT_DOUBLE_EQ(f.up.fractions()[2], 1.0);
  EXPECT_EQ(f.avg.getNumTrackedItems(), 1u) << "the fractions of a completed item are released";
}

// A node that completes each piece of an item (a deconvolution per precursor, say) reports 1.0
// again after the item was passed on complete: the item stays complete, its total never falls
// back to that node's share alone; other items go on as before. The next run starts afresh.
TEST(AveragingProgress, ReportsOnACompletedItemAreIgnoredUntilTheNextRun) {
  Fixture f;
  f.avg.addProgressGroup("all", 1.0);
  f.avg.addProgressNode(f.first, 0.8, "all");
  f.avg.addProgressNode(f.second, 0.2, "all");
  f.report(f.second, 7, 1.0);
  f.report(f.first, 7, 1.0, 200ms);  // complete: 1.0
  // The reports come 200 ms apart, so the throttle cannot be what keeps them back.
  f.report(f.second, 7, 1.0, 200ms);
  f.report(f.second, 7, 1.0, 200ms);
  f.report(f.first, 8, 0.5, 200ms);  // another item: 0.4
  EXPECT_EQ(f.up.fractions(), (std::vector<double>{0.2, 1.0, 0.4}));
  EXPECT_EQ(f.avg.getNumTrackedItems(), 1u);

  f.avg.prepareForExecution();
  // Item 7 counts as new here: only the second node has reported, giving 0.2 * 1.0.
  f.report(f.second, 7, 1.0, 200ms);
  EXPECT_EQ(f.up.fractions().back(), 0.2) << "item numbers of an earlier run are not remembered";
}

TEST(AveragingProgress, FractionsOfItemsThatNeverCompletedGoWithTheNextPreparation) {
  Fixture f;
  // Without a group name the node goes into the group "0", which exists from the start.
  f.avg.addProgressNode(f.first, 0.5);
  f.avg.addProgressNode(f.second, 0.5);
  f.report(f.first, 1, 1.0);
  f.report(f.second, 2, 0.4, 200ms);
  EXPECT_EQ(f.avg.getNumTrackedItems(), 2u);
  f.avg.prepareForExecution();
  EXPECT_EQ(f.avg.getNumTrackedItems(), 0u);
  // Only 1 ms after the forward for item 2, yet it must arrive as the third report, worth 0.5 *
  // 0.4 = 0.2.
  f.report(f.second, 3, 0.4, 1ms);
  ASSERT_EQ(f.up.fractions().size(), 3u) << "a new run's first report is not held back by the last run's throttle";
  EXPECT_DOUBLE_EQ(f.up.fractions().back(), 0.2);
}

TEST(AveragingProgress, TheTotalIsCappedAtOne) {
  Fixture f;
  f.avg.addProgressNode(f.first, 0.8);
  f.avg.addProgressNode(f.second, 0.8);
  // Forwards 0.8; the second node would raise the total to 1.6, which is cut to 1.0.
  f.report(f.first, 1, 1.0);
  f.report(f.second, 1, 1.0, 500ms);
  EXPECT_EQ(f.up.fractions().back(), 1.0);
}

TEST(AveragingProgress, ReportsOfUnregisteredNodesAndWithoutReceiverAreIgnored) {
  Fixture f;
  f.avg.addProgressNode(f.first, 1.0);
  // The second node is a child of the averaging workflow but was not registered, and being a child
  // is not enough.
  f.report(f.second, 0, 0.5);
  EXPECT_TRUE(f.up.fractions().empty());

  Harness h;
  auto& lonely = addNewChild<Averaging>(h.top, "Lonely");  // the top-level workflow takes no reports
  auto& child = addNewChild<Child>(lonely, "C");
  // Registered, so the lack of a receiver is the only thing that sets this report apart from a
  // forwarded one.
  lonely.addProgressNode(child, 1.0);
  EXPECT_NO_THROW(lonely.processProgressReport("C", itemNumbered(0), 0.5));
}

TEST(AveragingProgress, RegistrationRules) {
  Harness h;
  auto& avg = addNewChild<Averaging>(h.top, "Avg");
  auto& child = addNewChild<Child>(avg, "C");
  auto& plain = addNewChild<Workflow>(avg, "Plain");
  EXPECT_EQ(messageOf([&] { avg.addProgressNode(plain, 1.0); }), "Trying to add node that isn't a ProgressReporter.");
  EXPECT_EQ(messageOf([&] { avg.addProgressGroup("0", 1.0); }),
            "Trying to add progress group '0', but it exists already ('0' is a reserved name).");
  // Adding the first named group takes the place of the unused group "0". A node without a group
  // name then finds no group, and "0" can be added like any other name.
  avg.addProgressGroup("ms", 0.7);
  EXPECT_EQ(messageOf([&] { avg.addProgressNode(child, 1.0); }),
            "Trying to add a progress node for group '0', but there is no group with that name");
  EXPECT_EQ(messageOf([&] { avg.addProgressGroup("0", 1.0); }), "<no exception>");
  EXPECT_EQ(messageOf([&] { avg.setProgressGroupWeight("cal", 0.3); }),
            "Trying to set weight of progress group 'cal', but there is no such group.");
}

TEST(AveragingProgress, TwoNodesWithoutNumberFunctionFailThePreparation) {
  Harness h;
  auto& avg = addNewChild<Averaging>(h.top, "Avg");
  avg.addProgressNode(addNewChild<Child>(avg, "A"), 0.5);
  EXPECT_NO_THROW(avg.prepareForExecution());
  // Adding the second node succeeds without a number function; the check comes only with the
  // preparation, so the function may be set at any time before that.
  avg.addProgressNode(addNewChild<Child>(avg, "B"), 0.5);
  EXPECT_EQ(messageOf([&] { avg.prepareForExecution(); }),
            "For averaging progress of > 1 node you need to setProgressNumberFunction().");
}
