#include "flow_fixtures.hpp"

#include <mavo/datatypes/item_numberer.hpp>
#include <mavo/nodes/chunk_information.hpp>
#include <mavo/nodes/chunk_producer_algorithm_node.hpp>
#include <mavo/nodes/chunk_reorder_node.hpp>
#include <mavo/nodes/function_node.hpp>

#include <parameters/i_parameterset.hpp>

#include <boost/any.hpp>
#include <boost/mpl/vector.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstddef>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

using namespace qarn::mavo;
using namespace flow_test;

namespace {

using L = boost::mpl::vector<int>;
using Item = ItemOf<L>;
using Reorder = ChunkReorderNode<L>;

/// A chunk of stream `origin` with number `index`, its payload 1000 * origin + index.
Item chunk(ItemNumberer const& producer, std::size_t origin, std::size_t index, bool last) {
  Item item = makeItem<L>(std::make_shared<int>(static_cast<int>(1000 * origin + index)));
  item.setTag(producer.getTagString(), ChunkInformation{origin, index, last});
  return item;
}

std::vector<int> payloads(std::vector<Item> const& items) {
  std::vector<int> values;
  for (auto const& item : items) values.push_back(*std::get<0>(item.getData()));
  return values;
}

/// A reorder node fed by hand, outside a run, into a collector that keeps the arrival order.
struct Fed : Harness {
  Fed() : order(addNewChild<Reorder>(top, static_cast<ItemNumberer const&>(producer))), out(addNewChild<Collector<L>>(top, "Out", 1)) {
    ports_details::makeEdge<0, 0>(&order, &out);
  }
  void put(Item const& item) {
    order.inputPort<0>().receiver->try_put(item);
    top.get_tbb_flow_graph().wait_for_all();
  }
  ItemNumberer producer;
  Reorder& order;
  Collector<L>& out;
};

struct Arrival {
  std::size_t origin;
  std::size_t index;
  bool last;
};

}  // namespace

TEST(ChunkReorderNode, ChunksLeaveInTheirStreamsOrderWhateverOrderTheyArriveIn) {
  struct Case {
    char const* name;
    std::vector<Arrival> arrivals;
    std::vector<int> expected;  // payloads in the order they leave
  };
  std::vector<Case> const cases = {
      {"in order", {{0, 0, false}, {0, 1, false}, {0, 2, true}}, {0, 1, 2}},
      {"reversed", {{0, 3, true}, {0, 2, false}, {0, 1, false}, {0, 0, false}}, {0, 1, 2, 3}},
      {"scrambled", {{0, 2, false}, {0, 0, false}, {0, 4, true}, {0, 1, false}, {0, 3, false}}, {0, 1, 2, 3, 4}},
      // Each stream on its own: a late chunk of one stream does not hold back the other.
      {"two streams",
       {{1, 1, true}, {2, 0, false}, {1, 0, false}, {2, 2, true}, {2, 1, false}},
       {2000, 1000, 1001, 2001, 2002}},
      {"a single-chunk stream", {{5, 0, true}}, {5000}},
      // A number sent twice has no turn of its own; no copy is lost.
      {"a held number twice", {{0, 1, false}, {0, 1, false}, {0, 0, false}, {0, 2, true}}, {1, 0, 1, 2}},
      {"a passed number twice", {{0, 0, false}, {0, 0, false}, {0, 1, true}}, {0, 0, 1}},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.name);
    Fed f;
    for (Arrival const& a : c.arrivals) f.put(chunk(f.producer, a.origin, a.index, a.last));
    EXPECT_EQ(payloads(f.out.items()), c.expected);
    EXPECT_EQ(f.order.getNumHeldItems(), 0u) << "every stream ended";
  }
}

TEST(ChunkReorderNode, AnItemOutsideTheStreamsPassesAtOnceAndUnchanged) {
  Fed f;
  f.put(chunk(f.producer, 0, 1, true));  // held for chunk 0
  Item plain = makeItem<L>(std::make_shared<int>(-1));
  plain.setTag("v", 7);
  f.put(plain);
  ItemNumberer other;
  f.put(chunk(other, 0, 3, false));  // another producer's chunk information is not this node's
  auto const out = f.out.items();
  ASSERT_EQ(out.size(), 2u);
  EXPECT_EQ(out[0].getId(), plain.getId());
  EXPECT_EQ(std::get<0>(out[0].getData()), std::get<0>(plain.getData())) << "the payload is shared, not copied";
  EXPECT_EQ(boost::any_cast<int>(out[0].getTagAny("v")), 7);
  EXPECT_EQ(f.order.getNumHeldItems(), 1u);
  f.put(chunk(f.producer, 0, 0, false));
  EXPECT_EQ(payloads(f.out.items()), (std::vector<int>{-1, 3, 0, 1}));
  EXPECT_EQ(f.order.getNumHeldItems(), 0u);
}

TEST(ChunkReorderNode, ChunksHeldForOnesThatNeverCameGoOnInOrderWhenTheRunEnds) {
  struct Case {
    char const* name;
    std::vector<Arrival> sent;
    std::vector<int> expected;
    char const* missing;  // as the WARN line names them
  };
  std::vector<Case> const cases = {
      // A chunk dropped upstream in the middle of its stream.
      {"a hole", {{3, 0, false}, {3, 3, false}, {3, 2, false}, {3, 4, true}}, {3000, 3002, 3003, 3004}, "stream 3: 1"},
      // The first chunk dropped; and a stream whose end never came.
      {"first and open end", {{4, 2, false}, {4, 1, false}, {6, 0, false}, {6, 2, false}}, {6000, 4001, 4002, 6002},
       "stream 4: 0; stream 6: 1"},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.name);
    Harness h;
    ItemNumberer producer;
    std::vector<Item> items;
    for (Arrival const& a : c.sent) items.push_back(chunk(producer, a.origin, a.index, a.last));
    auto& source = addNewChild<ItemSource<L>>(h.top, "Source", items);
    auto& order = addNewChild<Reorder>(h.top, static_cast<ItemNumberer const&>(producer));
    order.setNodeName("Order");
    auto& out = addNewChild<Collector<L>>(h.top, "Out", 1);
    ports_details::makeEdge<0, 0>(&source, &order);
    ports_details::makeEdge<0, 0>(&order, &out);
    h.parameterise();
    for (int run = 0; run < 2; ++run) {
      out.clear();
      EXPECT_EQ(messageOf([&] { h.run(); }), "<no exception>");
      EXPECT_EQ(payloads(out.items()), c.expected) << "run " << run << ": each run starts afresh";
      EXPECT_EQ(order.getNumHeldItems(), 0u);
    }
    std::string const line = std::string("ChunkReorderNode 'Order': chunks that never arrived (") + c.missing + ")";
    EXPECT_EQ(h.log->with(line).size(), 2u) << line;
  }
}

TEST(ChunkReorderNode, ACancelledRunDropsItsHeldChunksWithoutPassingThemOn) {
  Harness h;
  ItemNumberer producer;
  auto& source = addNewChild<ItemSource<L>>(h.top, "Source", std::vector<Item>{chunk(producer, 0, 1, true)});
  auto& order = addNewChild<Reorder>(h.top, static_cast<ItemNumberer const&>(producer));
  auto& out = addNewChild<Collector<L>>(h.top, "Out", 1);
  auto& cancel = addNewChild<FunctionNode<L, L>>(
      h.top,
      [&h, &order](Item const& item) {
        // Cancel once the node holds the chunk. The wait ends as soon as it does; the bound only
        // keeps a broken node from hanging the test.
        auto const deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (order.getNumHeldItems() == 0 && std::chrono::steady_clock::now() < deadline) std::this_thread::yield();
        h.top.requestCancellation();
        return item;
      },
      "Cancel");
  ports_details::makeEdge<0, 0>(&source, &order);
  ports_details::makeEdge<0, 0>(&source, &cancel);
  ports_details::makeEdge<0, 0>(&order, &out);
  h.parameterise();
  EXPECT_EQ(messageOf([&] { h.run(); }), "<no exception>");
  EXPECT_TRUE(h.top.wasAborted());
  EXPECT_TRUE(out.items().empty());
  EXPECT_EQ(order.getNumHeldItems(), 0u);
  EXPECT_TRUE(h.log->with("ChunkReorderNode").empty());
}

namespace {

/// For an input k, makes k chunks worth 1000 * k + index.
struct CountingBody {
  using input_typelist = L;
  using output_typelist = L;
  static void getParameterDefinition(IParameterSet&) {}
  static void getEventList(std::set<std::string>&) {}
  void setParameters(IParameterSet const&) {}
  void process(int const& k, int& out) {
    out = 1000 * k + next++;
    finished = next >= k;
  }
  bool isFinished() const { return finished; }
  void reset() {
    next = 0;
    finished = false;
  }
  int next = 0;
  bool finished = false;
};

}  // namespace

// The product's shape: a chunk producer with a small limiter, chunks worked on concurrently and
// finishing out of order, the reorder node, a serial consumer whose done signals free the
// producer's limiter. Held chunks use slots of that limiter; the run must still deliver every
// chunk in order (a limiter filled by held chunks would end the run short), never holding more
// chunks than the limiter admits. A chunk dropped on the way never frees its slot; the chunks held
// for it go on when the graph is idle (from the parent's run-end callback, before the producer
// ends its streams), and the producer then reads the rest of its stream.
TEST(ChunkReorderNode, ConcurrentChunksUnderTheProducersLimiterLeaveInOrderWithoutStalling) {
  struct Case {
    char const* name;
    std::set<int> dropped;  // chunk numbers the work stage drops
  };
  constexpr std::size_t limit = 4;
  constexpr int count = 300;
  for (Case const& c : {Case{"every chunk arrives", {}}, Case{"two chunks dropped", {5, 50}}}) {
    SCOPED_TRACE(c.name);
    Harness h;
    auto& source = addNewChild<ItemSource<L>>(h.top, "Source", std::vector<Item>{makeItem<L>(std::make_shared<int>(count))});
    auto& producer = addNewChild<ChunkProducerAlgorithmNode<CountingBody>>(h.top, limit, "Producer");
    auto& order = addNewChild<Reorder>(h.top, static_cast<ItemNumberer const&>(producer));
    order.setNodeName("Order");
    h.top.registerRunEndCallback([&order] { order.passHeldChunks(); });
    ports_details::makeEdge<0, 0>(&source, &producer);
    // Later chunks often overtake earlier ones: the work per chunk varies with its number.
    using Work = tbb::flow::multifunction_node<Item, std::tuple<Item>>;
    Work work(h.top.get_tbb_flow_graph(), tbb::flow::unlimited, [&c](Item const& item, Work::output_ports_type& ports) {
      int const index = *std::get<0>(item.getData()) - 1000 * count;
      std::this_thread::sleep_for(std::chrono::microseconds((index * 37) % 11 * 150));
      if (c.dropped.count(index) == 0) std::get<0>(ports).try_put(item);
    });
    std::mutex mutex;
    std::vector<int> left;
    std::size_t mostHeld = 0;
    tbb::flow::function_node<Item, tbb::flow::continue_msg> consumer(h.top.get_tbb_flow_graph(), tbb::flow::serial,
                                                                     [&](Item const& item) {
                                                                       std::lock_guard<std::mutex> lock(mutex);
                                                                       left.push_back(*std::get<0>(item.getData()));
                                                                       mostHeld = std::max(mostHeld, order.getNumHeldItems());
                                                                       return tbb::flow::continue_msg();
                                                                     });
    tbb::flow::make_edge(*producer.outputPort<0>().sender, work);
    tbb::flow::make_edge(tbb::flow::output_port<0>(work), *order.inputPort<0>().receiver);
    tbb::flow::make_edge(*order.outputPort<0>().sender, consumer);
    tbb::flow::make_edge(consumer, producer.decrement_port());
    h.parameterise();
    h.run();
    std::vector<int> expected;
    for (int i = 0; i < count; ++i) {
      if (c.dropped.count(i) == 0) expected.push_back(1000 * count + i);
    }
    EXPECT_EQ(left, expected);
    EXPECT_LT(mostHeld, limit) << "the chunk waited for holds a slot itself";
    EXPECT_EQ(order.getNumHeldItems(), 0u);
    std::size_t warned = 0;
    for (int drop : c.dropped) {
      warned += h.log->with("ChunkReorderNode 'Order': chunks that never arrived (stream 0: " + std::to_string(drop) + ")").size();
    }
    EXPECT_EQ(h.log->with("ChunkReorderNode").size(), c.dropped.size());
    EXPECT_EQ(warned, c.dropped.size()) << "each dropped chunk is named once";
  }
}
