/*
 * Drives joins with two input ports through small flow graphs: sources or the test itself put
 * items on the ports, and a collector keeps what comes out. The TwoPortJoin fixture wires and
 * parameterises such a graph in its constructor, after which a test checks the collected items,
 * the captured log lines and the number of items still waiting. With TagMatching, items meet by a
 * number stored as a tag, so the item helpers and the join have to use the same ItemNumberer. With
 * Queueing, the order of arrival alone decides the pairs.
 */
#include "flow_fixtures.hpp"

#include <mavo/datatypes/item_numberer.hpp>
#include <mavo/nodes/join_node.hpp>
#include <mavo/nodes/make_join_node.hpp>

#include <boost/any.hpp>
#include <boost/mpl/vector.hpp>

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

using namespace qarn::mavo;
using namespace flow_test;

namespace {

using A = boost::mpl::vector<int>;
using BC = boost::mpl::vector<double, std::string>;
using ABC = boost::mpl::vector<int, double, std::string>;

// The number lives in a tag and is independent of the payload, so two items can share number 4
// while carrying 10 and 11. It is stored as std::size_t, the exact type the any_cast in the
// concurrent test asks for.
ItemOf<A> numberedA(ItemNumberer& numberer, int value, std::size_t number) {
  auto item = makeItem<A>(std::make_shared<int>(value));
  item.setTag(numberer.getTagString(), number);
  return item;
}

ItemOf<BC> numberedBC(ItemNumberer& numberer, double value, std::size_t number) {
  auto item = makeItem<BC>(std::make_shared<double>(value), std::make_shared<std::string>("bc"));
  item.setTag(numberer.getTagString(), number);
  return item;
}

/// Two sources of prepared items joined into one collector.
template <JoinNodePolicy policy>
struct TwoPortJoin : Harness {
  using join_type = JoinNode<policy, A, BC>;
  // The level decides which log lines a test can find: one that looks for a DEBUG or TRACE line
  // has to pass that level here.
  TwoPortJoin(ItemNumberer& keys, std::vector<ItemOf<A>> left, std::vector<ItemOf<BC>> right,
              qarn::logging::Level::type level = qarn::logging::Level::INFO)
      : Harness(level),
        numberer(keys),
        sourceA(addNewChild<ItemSource<A>>(top, "SourceA", std::move(left))),
        sourceBC(addNewChild<ItemSource<BC>>(top, "SourceBC", std::move(right))),
        join(addJoin()),
        out(addNewChild<Collector<ABC>>(top, "Out")) {
    // The two indices are the sender's output port and the receiver's input port. The joined
    // payload follows the port order: the int of port 0, then the double and string of port 1.
    ports_details::makeEdge<0, 0>(&sourceA, &join);
    ports_details::makeEdge<0, 1>(&sourceBC, &join);
    ports_details::makeEdge<0, 0>(&join, &out);
    join.setNodeName("Join");
    parameterise();
  }
  // Only the branch of the chosen policy is instantiated, because the two joins are constructed
  // differently: tag matching needs the numberer, queueing takes none.
  join_type& addJoin() {
    if constexpr (policy == TagMatching) {
      return addNewChild<join_type>(top, numberer);
    } else {
      return addNewChild<join_type>(top);
    }
  }

  // Has to be declared before join: members are initialised in declaration order, and addJoin()
  // reads this one. As a reference, it also requires the caller's numberer to outlive the fixture.
  ItemNumberer& numberer;
  ItemSource<A>& sourceA;
  ItemSource<BC>& sourceBC;
  join_type& join;
  Collector<ABC>& out;
};

}  // namespace

TEST(JoinNode, TagMatchingMergesEqualNumbersAndReportsTheUnmatchedAtTheEndOfTheRun) {
  ItemNumberer numbers;
  auto a3 = numberedA(numbers, 3, 3), a5 = numberedA(numbers, 5, 5);
  auto bc5 = numberedBC(numbers, 5.5, 5);
  // Number 5 is on both ports and is merged; number 3 has no partner on port 1 and stays behind.
  TwoPortJoin<TagMatching> u(numbers, {a3, a5}, {bc5});
  u.run();

  auto const merged = u.out.items();
  ASSERT_EQ(merged.size(), 1u);
  EXPECT_EQ(*std::get<0>(merged[0].getData()), 5);
  EXPECT_EQ(u.numberer.getNumberFunction()(merged[0]), 5u);
  auto const warnings = u.log->with("JoinNode 'Join': 1 unmatched item was never sent: the run ended before its partners arrived");
  ASSERT_EQ(warnings.size(), 1u);
  // The closing parenthesis pins the end of the list: "3, 5)" would not match, so the joined
  // number 5 must not be reported.
  EXPECT_NE(warnings[0].find("item numbers without partners: 3)"), std::string::npos) << warnings[0];

  // A second run starts with nothing waiting: the item numbered 3 of the first run is gone.
  u.run();
  // The collector adds up over runs: each run sends the same items again and yields one merged
  // item, hence 2.
  EXPECT_EQ(u.out.items().size(), 2u);
  EXPECT_EQ(u.join.getNumWaitingItems(), 0u);
}

// A join behind one of two alternative paths keeps the other path's items in every run: that
// is reported at DEBUG, never as a warning.
TEST(JoinNode, ItemsLeftOnAnAlternativePathAreNoWarning) {
  ItemNumberer numbers;
  TwoPortJoin<TagMatching> u(numbers, {numberedA(numbers, 3, 3)}, {}, qarn::logging::Level::DEBUG);
  u.join.setOnAlternativePath(true);
  u.run();
  EXPECT_TRUE(u.log->with("[WARN ]").empty());
  auto const lines = u.log->with("JoinNode 'Join': 1 item of a path not taken left unmatched (item numbers without partners: 3).");
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NE(lines[0].find("[DEBUG]"), std::string::npos) << lines[0];
  EXPECT_EQ(u.join.getNumWaitingItems(), 0u);
}

// After a cancelled run (a stop, or an event that aborted it) the partners of the items left were
// never made: the run's own failure tells the user what went wrong, the join's leftovers are DEBUG.
TEST(JoinNode, ItemsLeftByACancelledRunAreNoWarning) {
  for (bool const cancelled : {false, true}) {
    Harness h(qarn::logging::Level::DEBUG);
    // Calls the reporting function directly, without a join. The text is the same in both rounds,
    // and only the last argument moves the line from WARN to DEBUG.
    detail::logUnmatchedJoinItems(h.top.getLogger(), "Join", 2, {7, 3}, true, false, cancelled);
    auto const lines =
        h.log->with("JoinNode 'Join': 2 unmatched items were never sent: the run ended before their partners arrived");
    ASSERT_EQ(lines.size(), 1u) << cancelled;
    EXPECT_NE(lines[0].find(cancelled ? "[DEBUG]" : "[WARN ]"), std::string::npos) << lines[0];
  }
}

TEST(JoinNode, PayloadObjectsAreSharedTagsOfTheLowestPortWinAndTheIdIsFresh) {
  ItemNumberer numbers;
  // Both items get number 0, which is matched like any other number.
  auto a = numberedA(numbers, 1, 0);
  // Tag "x" is on both items with different values, so the merge must choose; "y" exists on port 1
  // alone and must survive.
  a.setTag("x", std::string("left"));
  auto bc = numberedBC(numbers, 2.0, 0);
  bc.setTag("x", std::string("right"));
  bc.setTag("y", 7);
  TwoPortJoin<TagMatching> t(numbers, {a}, {bc});
  t.run();

  auto const merged = t.out.items();
  ASSERT_EQ(merged.size(), 1u);
  auto const& [i, d, s] = merged[0].getData();
  // Compares the shared pointers, not the values they point to, so a join that copied the payload
  // objects would fail here.
  EXPECT_EQ(i, std::get<0>(a.getData()));
  EXPECT_EQ(d, std::get<0>(bc.getData()));
  EXPECT_EQ(s, std::get<1>(bc.getData()));
  EXPECT_EQ(boost::any_cast<std::string>(merged[0].getTagAny("x")), "left");
  EXPECT_EQ(boost::any_cast<int>(merged[0].getTagAny("y")), 7);
  EXPECT_FALSE(merged[0].getId() == a.getId());
  EXPECT_FALSE(merged[0].getId() == bc.getId());
}

TEST(JoinNode, QueueingPairsInArrivalOrderWithoutNumbers) {
  auto a1 = makeItem<A>(std::make_shared<int>(1)), a2 = makeItem<A>(std::make_shared<int>(2));
  auto b1 = makeItem<BC>(std::make_shared<double>(1.5), std::make_shared<std::string>("b1"));
  // The fixture's constructor asks for a numberer, but the queueing branch of addJoin() never
  // touches it.
  ItemNumberer unused;
  TwoPortJoin<Queueing> t(unused, {a1, a2}, {b1});
  t.run();
  auto const merged = t.out.items();
  ASSERT_EQ(merged.size(), 1u);
  EXPECT_EQ(*std::get<0>(merged[0].getData()), 1);
  EXPECT_EQ(*std::get<2>(merged[0].getData()), "b1");
  // b1 is paired with a1, the first arrival, which leaves a2 as the one unmatched item.
  EXPECT_EQ(t.log->with("1 unmatched item was never sent").size(), 1u);
}

TEST(JoinNode, SeveralItemsOfOneNumberArePairedInArrivalOrder) {
  ItemNumberer numbers;
  TwoPortJoin<TagMatching> t(numbers, {}, {});
  auto& port0 = *t.join.inputPort<0>().receiver;
  auto& port1 = *t.join.inputPort<1>().receiver;
  // Both items of port 0 are put before port 1 gets its first, so two items of number 4 wait at
  // the same time.
  port0.try_put(numberedA(numbers, 10, 4));
  port0.try_put(numberedA(numbers, 11, 4));
  port1.try_put(numberedBC(numbers, 10.5, 4));
  port1.try_put(numberedBC(numbers, 11.5, 4));
  t.top.get_tbb_flow_graph().wait_for_all();
  auto merged = t.out.items();
  ASSERT_EQ(merged.size(), 2u);
  // The payloads reveal a crossed pair: 10 belongs to 10.5 and 11 to 11.5, while 10 joined with
  // 11.5 would compare 10.5 to 11.5. The order of the two merged items is left open.
  for (auto const& item : merged) EXPECT_EQ(*std::get<0>(item.getData()) + 0.5, *std::get<1>(item.getData()));
  EXPECT_EQ(t.join.getNumWaitingItems(), 0u);
}

TEST(JoinNode, AnItemWithoutTheNumberFailsTheRunWithTheMissingTag) {
  ItemNumberer numbers;
  // Port 1 gets nothing, so the error has to come from reading the number of the arriving item,
  // not from a merge.
  TwoPortJoin<TagMatching> t(numbers, {makeItem<A>(std::make_shared<int>(1))}, {});
  EXPECT_EQ(messageOf([&] { t.run(); }), "requested non-existing tag \"" + numbers.getTagString() + "\".");
}

// A failed merge sends nothing and fails the run with its error, like a failed key read.
TEST(JoinNode, AnItemWithoutPayloadFailsTheRun) {
  ItemNumberer numbers;
  ItemOf<A> empty;
  // The number is present and has a partner on port 1, so the items do match and the failure
  // arises in the merge itself.
  empty.setTag(numbers.getTagString(), std::size_t{2});
  TwoPortJoin<TagMatching> t(numbers, {empty}, {numberedBC(numbers, 2.5, 2)});
  EXPECT_EQ(messageOf([&] { t.run(); }), "Item carries no payload.");
  EXPECT_TRUE(t.out.items().empty());
}

// Items of many numbers reach both ports from many threads at once: every number is joined
// exactly once, with its own partner, and nothing is left waiting.
TEST(JoinNode, ConcurrentPortsJoinEveryNumberOnce) {
  ItemNumberer numbers;
  TwoPortJoin<TagMatching> t(numbers, {}, {});
  constexpr std::size_t kNumbers = 4000, kThreads = 8;
  auto& port0 = *t.join.inputPort<0>().receiver;
  auto& port1 = *t.join.inputPort<1>().receiver;
  std::vector<std::thread> threads;
  // Threads work in pairs: w and w + 1 (w even) start at w / 2 and step by 4. Threads 0 and 1 take
  // i = 0, 4, 8 and so on, threads 2 and 3 take 1, 5, 9. Each port thus gets each of the 4000
  // numbers once, 1000 from each of its four threads.
  for (std::size_t w = 0; w < kThreads; ++w) {
    threads.emplace_back([&, w] {
      // Half the threads feed port 0 in ascending order, half feed port 1 in descending order.
      for (std::size_t i = w / 2; i < kNumbers; i += kThreads / 2) {
        if (w % 2 == 0) {
          port0.try_put(numberedA(numbers, static_cast<int>(i), i));
        } else {
          // Counts down from the far end: i = 0 gives 3999 and i = 3999 gives 0. The ports start
          // at opposite ends, so many items have to wait for their partners.
          std::size_t const n = kNumbers - 1 - i;
          port1.try_put(numberedBC(numbers, static_cast<double>(n) + 0.5, n));
        }
      }
    });
  }
  // The threads must be joined before the graph is waited for; otherwise the graph could be idle
  // for a moment while a thread still has items to put.
  for (auto& thread : threads) thread.join();
  t.top.get_tbb_flow_graph().wait_for_all();
  auto const merged = t.out.items();
  ASSERT_EQ(merged.size(), kNumbers);
  std::set<int> seen;
  for (auto const& item : merged) {
    int const value = *std::get<0>(item.getData());
    EXPECT_EQ(value + 0.5, *std::get<1>(item.getData()));
    EXPECT_EQ(boost::any_cast<std::size_t>(item.getTagAny(numbers.getTagString())), static_cast<std::size_t>(value));
    seen.insert(value);
  }
  // Together with the size check above, 4000 distinct values in 4000 items rule out both a lost
  // number and one joined twice.
  EXPECT_EQ(seen.size(), kNumbers);
  EXPECT_EQ(t.join.getNumWaitingItems(), 0u);
}

TEST(JoinNode, TraceLineNamesInputsAndOutputOnlyWhenEnabled) {
  for (auto level : {qarn::logging::Level::TRACE, qarn::logging::Level::DEBUG}) {
    ItemNumberer unused;
    TwoPortJoin<Queueing> t(unused, {makeItem<A>(std::make_shared<int>(1))},
                            {makeItem<BC>(std::make_shared<double>(1.0), std::make_shared<std::string>("b"))}, level);
    t.run();
    auto const lines = t.log->with("JoinNode 'Join': input item #0 = 0x");
    if (level == qarn::logging::Level::TRACE) {
      ASSERT_EQ(lines.size(), 1u);
      auto const merged = t.out.items();
      EXPECT_NE(lines[0].find(", input item #1 = 0x"), std::string::npos);
      // The id is taken from the collected item, which ties the log line to the item that was
      // really sent on.
      EXPECT_NE(lines[0].find(", output item = " + merged.at(0).getId().str() + "."), std::string::npos) << lines[0];
    } else {
      EXPECT_TRUE(lines.empty());
    }
  }
}

TEST(JoinNode, MakeJoinNodeConnectsEachSourcePortToItsJoinPort) {
  Harness h;
  ItemNumberer numberer;
  auto a = numberedA(numberer, 9, 0);
  auto bc = numberedBC(numberer, 9.5, 0);
  auto& sourceA = addNewChild<ItemSource<A>>(h.top, "A", std::vector<ItemOf<A>>{a});
  auto& sourceBC = addNewChild<ItemSource<BC>>(h.top, "BC", std::vector<ItemOf<BC>>{bc});
  // The template arguments pick output port 0 of each source, and the index sequence gives the
  // join ports 0 and 1. The call makes the edges from the sources itself, so only the edge to the
  // collector is added by hand.
  auto join = join_split::makeJoinNode<0, 0>(h.top, numberer, std::index_sequence<0, 1>{}, sourceA, sourceBC);
  auto& added = h.top.addChild(std::move(join));
  auto& out = addNewChild<Collector<ABC>>(h.top, "Out");
  // addChild() takes over the node and hands back a more general reference, while makeEdge needs
  // the concrete join type. The cast throws std::bad_cast if the factory made another type.
  ports_details::makeEdge<0, 0>(&dynamic_cast<JoinNode<TagMatching, A, BC>&>(added), &out);
  h.parameterise();
  h.run();
  ASSERT_EQ(out.items().size(), 1u);
  EXPECT_EQ(*std::get<1>(out.items()[0].getData()), 9.5);
}
