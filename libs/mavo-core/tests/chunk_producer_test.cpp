#include "flow_fixtures.hpp"

#include <mavo/nodes/chunk_producer_algorithm_node.hpp>
#include <mavo/nodes/i_progress_report_receiver.hpp>
#include <mavo/nodes/processing_event.hpp>

#include <parameters/i_parameterset.hpp>

#include <boost/any.hpp>
#include <boost/mpl/vector.hpp>

#include <gtest/gtest.h>

#include <oneapi/tbb/global_control.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

using namespace qarn::mavo;
using namespace flow_test;

namespace {

using L = boost::mpl::vector<int>;
using Item = ItemOf<L>;

/// For an input k, makes k chunks worth 100*k + index; raises "Boom" at chunk "eventAt".
struct ChunkBody {
  using input_typelist = L;
  using output_typelist = L;
  ChunkBody() { alive.fetch_add(1); }
  ChunkBody(ChunkBody const&) = delete;
  ~ChunkBody() { alive.fetch_sub(1); }
  static void getParameterDefinition(IParameterSet& set) { set.addParameter("eventAt", "chunk index that raises Boom", -1, false); }
  static void getEventList(std::set<std::string>& events) { events.insert("Boom"); }
  void setParameters(IParameterSet const& set) { eventAt = set.getParameterValue<int>("eventAt"); }
  void setAlgorithmCallbackInfo(IAlgorithmCallback* cb) { callback = cb; }
  void process(int const& k, int& out) {
    int const index = next++;
    // The share of the stream done before this chunk, as a reader reports it.
    if (callback != nullptr) callback->reportProgress(static_cast<double>(index) / k);
    finished = next >= k;
    out = 100 * k + index;
    if (index == eventAt) throw ProcessingEvent("Boom", "chunk " + std::to_string(index));
  }
  bool isFinished() const { return finished; }
  void reset() {
    next = 0;
    finished = false;
  }
  IAlgorithmCallback* callback = nullptr;
  int eventAt = -1;
  int next = 0;
  bool finished = false;
  static inline std::atomic<int> alive{0};  // bodies in existence
};

using Producer = ChunkProducerAlgorithmNode<ChunkBody>;

/// Source of chunk counts -> producer -> collector whose done signal optionally frees the limiter.
struct Chunks : Harness {
  Chunks(std::vector<int> counts, std::size_t limit, bool release, qarn::logging::Level::type level = qarn::logging::Level::INFO)
      : Harness(level),
        source(addNewChild<ItemSource<L>>(top, "Source", inputs(counts))),
        producer(addNewChild<Producer>(top, limit, "MsmsSource")),
        consumer(top.get_tbb_flow_graph(), tbb::flow::unlimited, [this](Item const& item) {
          std::lock_guard<std::mutex> lock(mutex);
          chunks.push_back(item);
          return tbb::flow::continue_msg();
        }) {
    ports_details::makeEdge<0, 0>(&source, &producer);
    tbb::flow::make_edge(*producer.outputPort<0>().sender, consumer);
    if (release) tbb::flow::make_edge(consumer, producer.decrement_port());
  }
  static std::vector<Item> inputs(std::vector<int> const& counts) {
    std::vector<Item> made;
    for (int k : counts) {
      Item item = makeItem<L>(std::make_shared<int>(k));
      item.setTag("k", k);
      made.push_back(item);
    }
    return made;
  }
  void parameterise(int eventAt = -1) {
    ParameterSet definition = top.getParameterDefinition();
    definition.findParameterSet("MsmsSource")->setParameterValue("eventAt", eventAt);
    top.setParameters(definition);
  }
  ChunkInformation info(Item const& chunk) const {
    return boost::any_cast<ChunkInformation>(chunk.getTagAny(producer.getTagString()));
  }
  /// Chunk infos per origin, ordered by index.
  std::map<std::size_t, std::vector<ChunkInformation>> streams() const {
    std::map<std::size_t, std::vector<ChunkInformation>> found;
    for (auto const& chunk : chunks) found[info(chunk).chunkOriginId].push_back(info(chunk));
    for (auto& [origin, infos] : found) {
      std::sort(infos.begin(), infos.end(), [](auto const& a, auto const& b) { return a.chunkIndex < b.chunkIndex; });
    }
    return found;
  }

  ItemSource<L>& source;
  Producer& producer;
  std::mutex mutex;
  std::vector<Item> chunks;
  tbb::flow::function_node<Item, tbb::flow::continue_msg> consumer;
};

}  // namespace

TEST(ChunkProducer, EachInputBecomesAStreamOfIndexedChunksEndingWithTheLastFlag) {
  Chunks t({3, 2}, 50, false, qarn::logging::Level::TRACE);
  t.parameterise();
  t.run();
  auto const streams = t.streams();
  ASSERT_EQ(streams.size(), 2u);
  std::map<int, std::size_t> originOfK;
  std::set<std::string> ids;
  for (auto const& chunk : t.chunks) {
    originOfK[boost::any_cast<int>(chunk.getTagAny("k"))] = t.info(chunk).chunkOriginId;
    ids.insert(chunk.getId().str());
  }
  EXPECT_EQ(ids.size(), 5u) << "every chunk has its own identity";
  auto const& three = streams.at(originOfK.at(3));
  ASSERT_EQ(three.size(), 3u);
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(three[i].chunkIndex, i);
    EXPECT_EQ(three[i].isLast, i == 2);
  }
  EXPECT_EQ(streams.at(originOfK.at(2)).back().isLast, true);
  EXPECT_EQ(t.log->with("Last call for 'ChunkProducerPipeline#0x").size(), 2u);
  EXPECT_EQ(t.producer.getNumProcessedItems(), 5u) << "the time statistics count chunks";
  EXPECT_ANY_THROW(t.producer.getNumberFunction()(t.chunks.at(0)));
}

namespace {

/// The fractions a node reports, per input (the "k" tag of the item), in arrival order.
class ProgressByInput : public IProgressReportReceiver {
public:
  void processProgressReport(std::string const&, Taggable const& item, double fraction) override {
    std::lock_guard<std::mutex> lock(mutex_);
    reports[boost::any_cast<int>(item.getTagAny("k"))].push_back(fraction);
  }
  std::map<int, std::vector<double>> reports;

private:
  std::mutex mutex_;
};

}  // namespace

// A stream is one item to progress: the body's fractions go up, and 1.0 comes once, at the end.
// (A completion per chunk would read as 1.0, 0.33, 1.0, 0.67, 1.0 for three chunks.)
TEST(ChunkProducer, ProgressOfAStreamRisesWithTheBodysFractionsAndCompletesOnceAtItsEnd) {
  Chunks t({3, 1}, 50, true);
  ProgressByInput progress;
  t.producer.setProgressReceiver(&progress);
  t.parameterise();
  t.run();
  EXPECT_EQ(progress.reports[3], (std::vector<double>{0.0, 1.0 / 3, 2.0 / 3, 1.0}));
  EXPECT_EQ(progress.reports[1], (std::vector<double>{0.0, 1.0}));
}

TEST(ChunkProducer, TheLimiterHoldsChunksUntilConsumedChunksAreSignalled) {
  struct Case {
    bool release;
    std::size_t expected;
  };
  for (Case c : {Case{false, 2}, Case{true, 12}}) {
    Chunks t({5, 4, 3}, 2, c.release);
    t.parameterise();
    t.run();
    EXPECT_EQ(t.chunks.size(), c.expected) << "release " << c.release;
  }
}

TEST(ChunkProducer, EventPoliciesOfTheNodeDecideAboutTheChunkThatRaisedIt) {
  struct Case {
    EventPolicy policy;
    int eventAt;
    std::vector<int> values;  // chunk payloads in index order
    bool lastFlagOnFinalChunk;
  };
  for (Case c : {Case{EventPolicy::Continue, 1, {400, 401, 402, 403}, true},
                 Case{EventPolicy::SuppressOutput, 1, {400, 0}, true},
                 Case{EventPolicy::SuppressOutput, 0, {}, false}}) {
    Chunks t({4}, 50, false);
    t.producer.setEventPolicy("Boom", c.policy);
    t.parameterise(c.eventAt);
    t.run();
    std::map<std::size_t, int> byIndex;
    for (auto const& chunk : t.chunks) byIndex[t.info(chunk).chunkIndex] = *std::get<0>(chunk.getData());
    std::vector<int> values;
    for (auto const& entry : byIndex) values.push_back(entry.second);
    EXPECT_EQ(values, c.values) << "policy " << static_cast<int>(c.policy) << " at " << c.eventAt;
    if (c.lastFlagOnFinalChunk) {
      auto const streams = t.streams();
      EXPECT_TRUE(streams.begin()->second.back().isLast) << "consumers of the stream see its end";
    }
    auto const event = t.top.tryPopEventQueue();
    ASSERT_TRUE(event.has_value());
    EXPECT_EQ(event->getPathName(), "MsmsSource.Boom");
  }
}

TEST(ChunkProducer, ARunLeavesNoPipelineOrBodyBehindAndTheNextRunStartsAfresh) {
  struct Case {
    std::size_t limit;
    bool release;
    std::size_t chunksPerRun;
  };
  // Without releases the limiter refuses chunks, so it still knows their sources when the run ends.
  for (Case c : {Case{50, false, 6}, Case{2, false, 2}, Case{2, true, 6}}) {
    Chunks t({3, 2, 1}, c.limit, c.release);
    t.parameterise();
    for (int run = 0; run < 3; ++run) {
      t.chunks.clear();
      t.run();
      EXPECT_EQ(t.chunks.size(), c.chunksPerRun) << "limit " << c.limit << " release " << c.release << " run " << run;
      EXPECT_EQ(t.producer.getNumPipelines(), 0u);
      EXPECT_EQ(ChunkBody::alive.load(), 0) << "ended streams keep no body";
    }
  }
}

// The chunk producer releases its pipelines with oneTBB's internal remove_predecessor: a source
// whose item a limiter refused sits in the limiter's list of predecessors (the edge turned
// round), which remove_edge does not reach. This checks that the internal call still takes such
// a source off the limiter: afterwards a freed slot pulls nothing from it. The build accepts
// only the oneTBB version this was verified with.
TEST(ChunkProducer, TheInternalCallStillTakesARefusedSourceOffTheLimiter) {
  for (bool internalCall : {false, true}) {
    tbb::flow::graph graph;
    tbb::flow::limiter_node<int> limiter(graph, 1);
    int produced = 0;
    tbb::flow::input_node<int> source(graph, [&produced](tbb::flow_control& control) {
      if (produced == 3) control.stop();
      return ++produced;
    });
    std::vector<int> passed;
    tbb::flow::function_node<int, tbb::flow::continue_msg> sink(graph, tbb::flow::serial, [&passed](int value) {
      passed.push_back(value);
      return tbb::flow::continue_msg();
    });
    tbb::flow::make_edge(source, limiter);
    tbb::flow::make_edge(limiter, sink);
    source.activate();
    graph.wait_for_all();
    ASSERT_EQ(passed, std::vector<int>{1});  // the second item was refused and waits in the source

    tbb::flow::remove_edge(source, limiter);
    if (internalCall) tbb::detail::d1::remove_predecessor<int>(limiter, source);
    limiter.decrementer().try_put(tbb::flow::continue_msg());
    graph.wait_for_all();
    if (internalCall) {
      EXPECT_EQ(passed, std::vector<int>{1}) << "the limiter still pulls from a released source";
    } else {
      EXPECT_EQ(passed, (std::vector<int>{1, 2})) << "remove_edge alone now reaches the refused source: "
                                                     "the internal call may no longer be needed";
    }
  }
}

namespace {

/// Delivers the chunk values listed in its input in order; a value < 0 is a call that reads
/// nothing (no chunk). Finished after the last value.
struct SparseBody {
  using input_typelist = boost::mpl::vector<std::vector<int>>;
  using output_typelist = L;
  static void getParameterDefinition(IParameterSet&) {}
  static void getEventList(std::set<std::string>&) {}
  void setParameters(IParameterSet const&) {}
  void process(std::vector<int> const& plan, int& out) {
    delivered = false;
    if (next < plan.size()) {
      int const value = plan[next++];
      if (value >= 0) {
        out = value;
        delivered = true;
      }
    }
    finished = next >= plan.size();
  }
  bool isFinished() const { return finished; }
  bool deliveredChunk() const { return delivered; }
  void reset() {
    next = 0;
    finished = false;
    delivered = false;
  }
  std::size_t next = 0;
  bool finished = false;
  bool delivered = false;
};

}  // namespace

TEST(ChunkProducer, ACallThatDeliveredNothingMakesNoChunk) {
  using PlanList = boost::mpl::vector<std::vector<int>>;
  struct Case {
    std::vector<int> plan;
    std::vector<int> values;    // chunk payloads in index order
    std::vector<bool> lastFlags;
  };
  for (Case const& c : {Case{{-1}, {}, {}},
                        Case{{}, {}, {}},
                        Case{{-1, 7, -1, 8}, {7, 8}, {false, true}},
                        Case{{5, -1}, {5}, {false}}}) {
    Harness h;
    auto& source = addNewChild<ItemSource<PlanList>>(h.top, "Source",
                                                     std::vector<ItemOf<PlanList>>{makeItem<PlanList>(std::make_shared<std::vector<int>>(c.plan))});
    auto& producer = addNewChild<ChunkProducerAlgorithmNode<SparseBody>>(h.top, std::size_t{50}, "MsmsSource");
    std::mutex mutex;
    std::map<std::size_t, std::pair<int, bool>> byIndex;
    tbb::flow::function_node<Item, tbb::flow::continue_msg> consumer(h.top.get_tbb_flow_graph(), tbb::flow::unlimited, [&](Item const& chunk) {
      auto const info = boost::any_cast<ChunkInformation>(chunk.getTagAny(producer.getTagString()));
      std::lock_guard<std::mutex> lock(mutex);
      byIndex[info.chunkIndex] = {*std::get<0>(chunk.getData()), info.isLast};
      return tbb::flow::continue_msg();
    });
    ports_details::makeEdge<0, 0>(&source, &producer);
    tbb::flow::make_edge(*producer.outputPort<0>().sender, consumer);
    h.parameterise();
    h.run();
    std::vector<int> values;
    std::vector<bool> lastFlags;
    for (auto const& [index, entry] : byIndex) {
      EXPECT_EQ(index, values.size()) << "indices count delivered chunks only";
      values.push_back(entry.first);
      lastFlags.push_back(entry.second);
    }
    EXPECT_EQ(values, c.values);
    EXPECT_EQ(lastFlags, c.lastFlags);
    EXPECT_EQ(producer.getNumPipelines(), 0u);
  }
}

namespace {

/// Makes "k" chunks, counting every chunk made in `made`.
struct CountingBody {
  using input_typelist = L;
  using output_typelist = L;
  static void getParameterDefinition(IParameterSet&) {}
  static void getEventList(std::set<std::string>&) {}
  void setParameters(IParameterSet const&) {}
  void setAlgorithmCallbackInfo(IAlgorithmCallback*) {}
  void process(int const& k, int& out) {
    out = next++;
    finished = next >= k;
    made.fetch_add(1);
  }
  bool isFinished() const { return finished; }
  void reset() {
    next = 0;
    finished = false;
  }
  int next = 0;
  bool finished = false;
  static inline std::atomic<int> made{0};
};

}  // namespace

// The producing thread goes on with the next chunk of its stream and leaves the work on the
// chunks before it to other threads. Here every consumer waits until the whole stream is made:
// on a pool of two threads that completes only if the producing thread never takes up a
// consumer first (the other thread blocks in the first consumer, so a producer running the
// second would wait for itself). A consumer gives up after a while and reports so; the ones
// after it then wait no more.
TEST(ChunkProducer, TheProducingThreadReadsOnWhileOtherThreadsTakeTheChunks) {
  tbb::global_control const twoThreads(tbb::global_control::max_allowed_parallelism, 2);
  constexpr int kChunks = 40;
  CountingBody::made = 0;
  Harness h;
  auto& source = addNewChild<ItemSource<L>>(h.top, "Source", std::vector<Item>{makeItem<L>(std::make_shared<int>(kChunks))});
  auto& producer = addNewChild<ChunkProducerAlgorithmNode<CountingBody>>(h.top, std::size_t{100}, "MsmsSource");
  std::atomic<int> consumed{0};
  std::atomic<int> gaveUp{0};
  tbb::flow::function_node<Item, tbb::flow::continue_msg> consumer(h.top.get_tbb_flow_graph(), tbb::flow::unlimited, [&](Item const&) {
    auto const deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (CountingBody::made.load() < kChunks && gaveUp.load() == 0) {
      if (std::chrono::steady_clock::now() > deadline) {
        gaveUp.fetch_add(1);
        break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    consumed.fetch_add(1);
    return tbb::flow::continue_msg();
  });
  ports_details::makeEdge<0, 0>(&source, &producer);
  tbb::flow::make_edge(*producer.outputPort<0>().sender, consumer);
  h.parameterise();
  h.run();
  EXPECT_EQ(consumed.load(), kChunks);
  EXPECT_EQ(gaveUp.load(), 0) << "a consumer waited on the thread that was to make the rest of its stream";
}
