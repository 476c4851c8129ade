/*
 * Checks a node that holds items back until a continue message arrives, then releases them in
 * arrival order and lets later ones straight through. Gate feeds items and signals in by hand and
 * waits for the graph to become idle after each, so the state between two steps is settled. The
 * last two tests use whole runs in which no continue message comes: a normal run fails and tells
 * how many items were dropped, a cancelled one only logs it.
 */
#include "flow_fixtures.hpp"

#include <mavo/nodes/function_node.hpp>
#include <mavo/nodes/synchronizer_node.hpp>

#include <boost/any.hpp>
#include <boost/mpl/vector.hpp>

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <thread>
#include <string>

using namespace qarn::mavo;
using namespace flow_test;

namespace {

using L = boost::mpl::vector<int>;
using Item = ItemOf<L>;
using Sync = SynchronizerNode<L>;

// The value is stored as payload and as tag, so a test can see that both get through.
Item numbered(int value) {
  Item item = makeItem<L>(std::make_shared<int>(value));
  item.setTag("v", value);
  return item;
}

/// A synchroniser fed by hand, outside a run, into a collector that keeps the arrival order.
struct Gate : Harness {
  Gate() : sync(addNewChild<Sync>(top)), out(addNewChild<Collector<L>>(top, "Out", 1)) { ports_details::makeEdge<0, 0>(&sync, &out); }
  // Puts the item straight into the receiver of port 0, without a source. Waiting for the graph
  // keeps the next item from overtaking this one.
  void put(int value) {
    sync.inputPort<0>().receiver->try_put(numbered(value));
    top.get_tbb_flow_graph().wait_for_all();
  }
  void signal() {
    sync.continue_input().try_put(tbb::flow::continue_msg());
    top.get_tbb_flow_graph().wait_for_all();
  }
  std::vector<int> values() const {
    std::vector<int> v;
    for (auto const& item : out.items()) v.push_back(*std::get<0>(item.getData()));
    return v;
  }
  Sync& sync;
  Collector<L>& out;
};

}  // namespace

TEST(SynchronizerNode, HoldsItemsUntilTheFirstContinueThenPassesThemInOrderAndLaterOnesAtOnce) {
  Gate g;
  // Deliberately unsorted, so that release in arrival order can be told from release by value.
  for (int v : {3, 1, 2}) g.put(v);
  EXPECT_TRUE(g.values().empty());
  EXPECT_EQ(g.sync.getNumHeldItems(), 3u);
  g.signal();
  EXPECT_EQ(g.values(), (std::vector<int>{3, 1, 2}));
  g.put(4);
  // The gate stays open: 4 was already passed on and must not be sent again.
  g.signal();  // a second continue changes nothing
  g.put(5);
  EXPECT_EQ(g.values(), (std::vector<int>{3, 1, 2, 4, 5}));
}

TEST(SynchronizerNode, AContinueBeforeAnyItemLetsEveryItemPassUnchanged) {
  Gate g;
  g.signal();
  Item const item = numbered(9);
  g.sync.inputPort<0>().receiver->try_put(item);
  g.top.get_tbb_flow_graph().wait_for_all();
  auto const out = g.out.items();
  ASSERT_EQ(out.size(), 1u);
  // The item keeps its id, its payload object and its tag: it is passed on, not rebuilt.
  EXPECT_EQ(out[0].getId(), item.getId());
  EXPECT_EQ(std::get<0>(out[0].getData()), std::get<0>(item.getData()));
  EXPECT_EQ(boost::any_cast<int>(out[0].getTagAny("v")), 9);
}

TEST(SynchronizerNode, ARunThatEndsWithHeldItemsFailsAndNamesHowManyWereDropped) {
  Harness h;
  // Nothing is connected to the continue input, so both items are still held when the run ends.
  auto& source = addNewChild<ItemSource<L>>(h.top, "Source", std::vector<Item>{numbered(1), numbered(2)});
  auto& sync = addNewChild<Sync>(h.top);
  sync.setNodeName("Sync");
  auto& out = addNewChild<Collector<L>>(h.top, "Out");
  ports_details::makeEdge<0, 0>(&source, &sync);
  ports_details::makeEdge<0, 0>(&sync, &out);
  h.parameterise();
  std::string const message = "SynchronizerNode 'Sync': no continue message arrived during the run; 2 held items were dropped.";
  EXPECT_EQ(messageOf([&] { h.run(); }), message);
  EXPECT_EQ(h.log->with(message).size(), 1u);
  EXPECT_TRUE(out.items().empty());
  // The held items are gone although the run failed, so they can't turn up in a later one.
  EXPECT_EQ(sync.getNumHeldItems(), 0u);
}

TEST(SynchronizerNode, ACancelledRunOnlyLogsTheHeldItems) {
  Harness h;
  auto& source = addNewChild<ItemSource<L>>(h.top, "Source", std::vector<Item>{numbered(1)});
  auto& sync = addNewChild<Sync>(h.top);
  sync.setNodeName("Sync");
  // Gets the same item as the synchroniser through a second edge from the source. The lambda
  // refers to h and sync, which both outlive the run.
  auto& cancel = addNewChild<FunctionNode<L, L>>(
      h.top,
      [&h, &sync](Item const& item) {
        // Cancel once the synchroniser holds the item (another worker files it). The wait ends as
        // soon as it does; the bound only keeps a broken synchroniser from hanging the test.
        auto const deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (sync.getNumHeldItems() == 0 && std::chrono::steady_clock::now() < deadline) std::this_thread::yield();
        h.top.requestCancellation();
        return item;
      },
      "Cancel");
  ports_details::makeEdge<0, 0>(&source, &sync);
  ports_details::makeEdge<0, 0>(&source, &cancel);
  h.parameterise();
  // This is what messageOf returns when the call throws nothing.
  EXPECT_EQ(messageOf([&] { h.run(); }), "<no exception>");
  EXPECT_TRUE(h.top.wasAborted());
  // For one item the message uses the singular, "1 held item was", unlike the plural in the test
  // above.
  EXPECT_EQ(h.log->with("SynchronizerNode 'Sync': no continue message arrived during the run; 1 held item was dropped.").size(), 1u);
}
