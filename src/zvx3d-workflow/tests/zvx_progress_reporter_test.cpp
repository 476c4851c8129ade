#include <zvx3d/zvx_progress_reporter.hpp>

#include <mavo/datatypes/taggable.hpp>
#include <mavo/nodes/add_new_child.hpp>
#include <mavo/nodes/internal/generic_node_base.hpp>
#include <mavo/nodes/node.hpp>
#include <mavo/nodes/top_level_workflow.hpp>
#include <mavo/nodes/workflow.hpp>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <functional>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace qarn::mavo;
using namespace std::chrono_literals;
using qarn::zvx::ZvxProgressReporter;

/// The parent workflow: keeps what the reporter passes on.
class Receiver : public Workflow, public IProgressReportReceiver {
public:
  using Workflow::Workflow;
  void processProgressReport(std::string const& sender, Taggable const&, double fraction) override {
    // Gives other reporting threads a chance to overtake this report.
    for (int i = 0; i < 20; ++i) std::this_thread::yield();
    std::lock_guard<std::mutex> lock(mutex_);
    senders.push_back(sender);
    fractions.push_back(fraction);
  }
  std::vector<double> received() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return fractions;
  }
  std::vector<std::string> senders;

private:
  mutable std::mutex mutex_;
  std::vector<double> fractions;
};

/// A workflow that reports through the 3D reporter, as the 3D feature finder does.
class ThreeD : public Workflow, public ZvxProgressReporter {
public:
  ThreeD(ITopLevelWorkflow& top, std::string const& name) : Workflow(top, name), ZvxProgressReporter(*this, name) {}
};

/// A child that is a ProgressReporter (through its generic node base).
class Child : public Node, public GenericNodeBase {
public:
  Child(ITopLevelWorkflow& top, std::string const& name) : Node(top, name), GenericNodeBase(top, *this) {}
};

/// A child that reports nothing.
class Plain : public Node {
public:
  using Node::Node;
};

Taggable numbered(std::uint64_t ms, std::uint64_t msms) {
  Taggable item;
  item.setTag("ms", ms);
  item.setTag("msms", msms);
  return item;
}

std::uint64_t tag(Taggable const& item, char const* name) { return boost::any_cast<std::uint64_t>(item.getTagAny(name)); }

/// Parent "Up" > 3D workflow "Zvx" > MS path "Ms" and MS/MS node "MSMSDeisotopingAlgo", with a
/// hand-driven clock and 100 MS/MS spectra.
struct Fixture {
  explicit Fixture(std::uint64_t spectra = 100) {
    zvx.setClock([this] { return now; });
    zvx.setProgressNumberFunctionMs([](Taggable const& item) { return tag(item, "ms"); });
    zvx.setProgressNumberFunctionMsms([](Taggable const& item) { return tag(item, "msms"); });
    zvx.addProgressNodeMs(ms, 1.0);
    zvx.setProgressNodeMsms(msms);
    zvx.setNumberMsmsSpectra(spectra);
  }
  void reportMs(double fraction, std::uint64_t item = 0, std::chrono::milliseconds later = 200ms) {
    now += later;
    zvx.processProgressReport("Ms", numbered(item, 0), fraction);
  }
  void reportMsms(std::uint64_t spectrum, std::chrono::milliseconds later = 200ms) {
    now += later;
    zvx.processProgressReport("MSMSDeisotopingAlgo", numbered(0, spectrum), 0.3);
  }

  TopLevelWorkflow top{"Top"};
  Receiver& up = addNewChild<Receiver>(top, "Up");
  ThreeD& zvx = addNewChild<ThreeD>(up, "Zvx");
  Child& ms = addNewChild<Child>(zvx, "Ms");
  Child& msms = addNewChild<Child>(zvx, "MSMSDeisotopingAlgo");
  std::chrono::steady_clock::time_point now = std::chrono::steady_clock::time_point() + 1000s;
};

TEST(ZvxProgressReporter, HalfTheMsPathThenHalfTheShareOfMsmsSpectra) {
  Fixture f;
  f.reportMs(0.5);
  f.reportMs(1.0);
  f.reportMsms(49);  // 0.5 x (1 + 0.49)
  // Reports go out under the owner's current name.
  f.zvx.setNodeName("Renamed");
  f.reportMsms(100);  // all spectra counted
  auto const got = f.up.received();
  ASSERT_EQ(got.size(), 4u);
  EXPECT_DOUBLE_EQ(got[0], 0.25);
  EXPECT_DOUBLE_EQ(got[1], 0.5);
  EXPECT_DOUBLE_EQ(got[2], 0.745);
  EXPECT_DOUBLE_EQ(got[3], 1.0);
  EXPECT_EQ(f.up.senders, (std::vector<std::string>{"Zvx", "Zvx", "Zvx", "Renamed"}));

  f.reportMsms(300);  // a share above 1: capped, no rise, held back
  EXPECT_EQ(f.up.received().size(), 4u);
}

TEST(ZvxProgressReporter, WeightsTheMsNodesOfTheReportedItemAndKeepsTheFirstRegistration) {
  Fixture f;
  Child& other = addNewChild<Child>(f.zvx, "Other");
  f.zvx.addProgressNodeMs(other, 0.5);
  f.zvx.addProgressNodeMs(other, 4.0);  // same name again: the first weight stays
  f.reportMs(0.4, 3);                   // item 3: 0.5 x 0.4
  f.reportMs(0.8, 5);                   // item 5 holds only this fraction: 0.5 x 0.8
  f.zvx.processProgressReport("Other", numbered(5, 0), 1.0);  // within 0.1 s: stored only
  f.reportMs(0.8, 5);                                         // 0.5 x (0.8 + 0.5 x 1.0)
  EXPECT_THAT(f.up.received(), testing::ElementsAre(testing::DoubleEq(0.2), testing::DoubleEq(0.4), testing::DoubleEq(0.65)));
}

// Step by step through both throttles: time first (strictly more than 0.1 s since the last
// forward, or since construction), then change (strictly more than 0.01 above the last total).
TEST(ZvxProgressReporter, ForwardsOnlyAfterMoreThanATenthOfASecondAndARiseOfMoreThanOneHundredth) {
  Fixture f(50);
  f.reportMs(1.0, 0, 100ms);  // exactly 0.1 s after construction: held back, but stored
  f.reportMsms(0, 1ms);       // uses the stored MS fraction: 0.5
  ASSERT_EQ(f.up.received(), std::vector<double>{0.5});

  ASSERT_EQ(0.5 * (1.0 + 1.0 / 50.0), 0.5 + 0.01) << "premise: the next total is exactly 0.01 above";
  f.reportMsms(1);         // 0.51: no rise of more than 0.01
  f.reportMsms(2);         // 0.52: passed on
  f.reportMsms(4, 50ms);   // 0.54, but within 0.1 s of the last forward
  f.reportMsms(4, 50ms);   // exactly 0.1 s after it: still held back
  f.reportMsms(4, 1ms);    // now more than 0.1 s: passed on
  f.reportMs(0.2, 0);      // an MS report after the MS/MS counting began gives less: held back
  f.reportMsms(2);         // a lower count than the last forwarded: held back
  EXPECT_THAT(f.up.received(), testing::ElementsAre(0.5, testing::DoubleEq(0.52), testing::DoubleEq(0.54)));
}

// Without MS/MS spectra the workflow's MS/MS branch sees no spectrum, so no MS/MS report comes:
// the MS path alone must bring the total to 1.
TEST(ZvxProgressReporter, WithoutMsmsSpectraTheMsmsShareCountsAsComplete) {
  Fixture f(0);
  f.reportMs(0.5);  // 0.5 * (0.5 + 1)
  f.reportMs(1.0);
  f.reportMsms(0);  // 0 / 0 would not be a number; nothing above 1 is passed on again
  EXPECT_THAT(f.up.received(), testing::ElementsAre(0.75, 1.0));
}

// The total of 1 is passed on however soon after the last forward and however small its rise.
TEST(ZvxProgressReporter, TheEndIsPassedOnThroughBothThrottles) {
  Fixture f(100);
  f.reportMs(1.0);
  f.reportMsms(98);          // 0.5 * (1 + 0.98) = 0.99
  f.reportMsms(99, 1ms);     // 0.995: too soon and too small
  f.reportMsms(100, 1ms);    // 1: passed on all the same
  f.reportMsms(100, 200ms);  // only once
  EXPECT_THAT(f.up.received(), testing::ElementsAre(0.5, testing::DoubleEq(0.99), 1.0));
}

TEST(ZvxProgressReporter, IgnoresUnregisteredNodesAndRunsWithoutAReceiver) {
  Fixture f;
  f.zvx.processProgressReport("Unknown", numbered(0, 0), 1.0);
  f.now += 200ms;
  f.zvx.processProgressReport("Unknown", numbered(0, 0), 1.0);
  EXPECT_TRUE(f.up.received().empty());

  Workflow& plainParent = addNewChild<Workflow>(f.top, "PlainParent");
  ThreeD& orphan = addNewChild<ThreeD>(plainParent, "Orphan");
  Child& ms = addNewChild<Child>(orphan, "Ms");
  orphan.addProgressNodeMs(ms, 1.0);
  // No receiver: nothing is looked at, so even the missing number functions do not matter.
  EXPECT_NO_THROW(orphan.processProgressReport("Ms", numbered(0, 0), 0.5));
}

TEST(ZvxProgressReporter, RefusesAnMsNodeThatReportsNothingAndASecondMsmsNode) {
  Fixture f;
  Plain& plain = addNewChild<Plain>(f.zvx, "Plain");
  EXPECT_THAT([&] { f.zvx.addProgressNodeMs(plain, 1.0); },
              testing::ThrowsMessage<std::runtime_error>(testing::StrEq("Trying to add node that isn't a ProgressReporter.")));
  // The MS/MS node's type is not checked, but there is only one, even the same node again.
  auto const second = testing::ThrowsMessage<std::runtime_error>(testing::StrEq(
      "Only ONE msms-processing node must be REGISTERED to count how many msms spectra have been processed."));
  EXPECT_THAT([&] { f.zvx.setProgressNodeMsms(f.msms); }, second);
  EXPECT_THAT([&] { f.zvx.setProgressNodeMsms(plain); }, second);
}

TEST(ZvxProgressReporter, PreparationNeedsBothNumberFunctions) {
  TopLevelWorkflow top("Top");
  Receiver& up = addNewChild<Receiver>(top, "Up");
  ThreeD& zvx = addNewChild<ThreeD>(up, "Zvx");
  EXPECT_THAT([&] { zvx.prepareForExecution(); },
              testing::ThrowsMessage<std::runtime_error>(testing::StrEq("For averaging progress of > 1 node on ms processing "
                                                                        "path you need to setProgressNumberFunction() for that "
                                                                        "path type.")));
  zvx.setProgressNumberFunctionMs([](Taggable const&) { return std::uint64_t{0}; });
  EXPECT_THAT([&] { zvx.prepareForExecution(); },
              testing::ThrowsMessage<std::runtime_error>(testing::StrEq("For averaging progress on msms processing path you "
                                                                        "need to setProgressNumberFunction() for that path "
                                                                        "type.")));
  zvx.setProgressNumberFunctionMsms([](Taggable const&) { return std::uint64_t{0}; });
  EXPECT_NO_THROW(zvx.prepareForExecution());
}

// Many threads report MS/MS counts in no order while every report passes the time throttle:
// the receiver must see a rising sequence, ending at the largest total reported.
TEST(ZvxProgressReporter, WhatIsPassedOnNeverFallsUnderConcurrentReports) {
  Fixture f(1000);
  f.reportMs(1.0);
  std::atomic<std::int64_t> ticks{0};
  auto const base = f.now;
  f.zvx.setClock([&ticks, base] { return base + std::chrono::milliseconds(200) * (1 + ticks.fetch_add(1)); });

  constexpr int threads = 8;
  constexpr std::uint64_t perThread = 2000;
  std::vector<std::thread> pool;
  for (int t = 0; t < threads; ++t) {
    pool.emplace_back([&f, t] {
      for (std::uint64_t i = 0; i < perThread; ++i) {
        // All threads climb through the counts together, so that many reports contend for
        // each forward.
        std::uint64_t const spectrum = (i + static_cast<std::uint64_t>(t % 3)) / 2;
        f.zvx.processProgressReport("MSMSDeisotopingAlgo", numbered(0, spectrum), 0.0);
      }
    });
  }
  for (auto& thread : pool) thread.join();

  auto const got = f.up.received();
  ASSERT_GE(got.size(), 2u);
  // Rising by more than 0.01 each time, except the end (1), which always comes.
  for (std::size_t i = 1; i + 1 < got.size(); ++i) EXPECT_GT(got[i], got[i - 1] + 0.01) << "report " << i;
  EXPECT_GT(got.back(), got[got.size() - 2]);
  EXPECT_EQ(got.back(), 1.0);
}

}  // namespace
