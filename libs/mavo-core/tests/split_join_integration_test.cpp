// A whole fan-out and fan-in under load: source -> chunk producer -> split -> two algorithm
// branches -> join -> sink, whose done signals release the chunk producer's limiter.

#include "flow_fixtures.hpp"

#include <mavo/datatypes/i_meta_data.hpp>
#include <mavo/nodes/algorithm_node.hpp>
#include <mavo/nodes/chunk_producer_algorithm_node.hpp>
#include <mavo/nodes/join_node.hpp>
#include <mavo/nodes/sink_node.hpp>
#include <mavo/nodes/source_node.hpp>
#include <mavo/nodes/split_node.hpp>

#include <parameters/i_parameterset.hpp>

#include <boost/any.hpp>
#include <boost/mpl/vector.hpp>

#include <oneapi/tbb/global_control.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <set>
#include <string>
#include <thread>

using namespace qarn::mavo;
using namespace flow_test;

namespace {

using IntL = boost::mpl::vector<int>;
using DoubleL = boost::mpl::vector<double>;
using PairL = boost::mpl::vector<int, double>;

// Two full rounds of 1 to 9 chunks and one of 1 to 6: 45 + 45 + 21 = 111 chunks per run.
constexpr int inputsPerRun = 24;

/// Input i asks for 1 + i % 9 chunks.
struct CountSource {
  using output_typelist = IntL;
  static void getParameterDefinition(IParameterSet&) {}
  static void getEventList(std::set<std::string>&) {}
  void setParameters(IParameterSet const&) {}
  // Input 8 asks for 9 chunks and input 9 for 1 again. The counter is not set back here, so a full
  // set of inputs in each run depends on the node using a new body for each run.
  bool produce(int& chunks, IMetaData&) {
    if (next >= inputsPerRun) return false;
    chunks = 1 + next++ % 9;
    return true;
  }
  int next = 0;
};

/// Chunk j of an input asking for k chunks carries (v, v + 0.25) with v = 1000 k + j.
struct PairChunks {
  using input_typelist = IntL;
  using output_typelist = PairL;
  static void getParameterDefinition(IParameterSet&) {}
  static void getEventList(std::set<std::string>&) {}
  void setParameters(IParameterSet const&) {}
  // Called once per chunk with the same k. For k = 3 the calls give 3000, 3001 and 3002, and the
  // third sets finished because next has reached 3. Since finished is worked out after the chunk
  // is made, an input always yields at least one.
  void process(int const& k, int& v, double& w) {
    v = 1000 * k + next++;
    w = v + 0.25;
    finished = next >= k;
  }
  bool isFinished() const { return finished; }
  // Both fields have to go back, or the next input would start at a later chunk and might count as
  // finished too early.
  void reset() {
    next = 0;
    finished = false;
  }
  int next = 0;
  bool finished = false;
};

struct Twice {
  using input_typelist = IntL;
  using output_typelist = IntL;
  static void getParameterDefinition(IParameterSet&) {}
  static void getEventList(std::set<std::string>&) {}
  void setParameters(IParameterSet const&) {}
  void process(int const& in, int& out) const { out = 2 * in; }
};

struct FourTimes {
  using input_typelist = DoubleL;
  using output_typelist = DoubleL;
  static void getParameterDefinition(IParameterSet&) {}
  static void getEventList(std::set<std::string>&) {}
  void setParameters(IParameterSet const&) {}
  void process(double const& in, double& out) const { out = 4 * in; }
};

/// Checks that both halves of every merged item come from one chunk and counts what arrives.
struct CheckingSink {
  using input_typelist = PairL;
  static void getParameterDefinition(IParameterSet&) {}
  static void getEventList(std::set<std::string>&) {}
  void setParameters(IParameterSet const&) {}
  // Undoes both branches and compares them. For v = 3001 the halves are 6002 and 4 * 3001.25 =
  // 12005; 12005 / 4 - 0.25 is 3001, and doubled it is 6002 again. All these values are exact in a
  // double, so the cast loses nothing.
  void consume(int const& twice, double const& fourTimes, IMetaData const&) {
    consumed.fetch_add(1);
    if (twice != static_cast<int>((fourTimes / 4 - 0.25) * 2)) mismatched.fetch_add(1);
  }
  // Shared by all bodies of the concurrent sink, hence static and atomic. The test sets both
  // counters back before each run.
  static inline std::atomic<int> consumed{0};
  static inline std::atomic<int> mismatched{0};
};

using Split = SplitNode<IntL, DoubleL>;
using Join = JoinNode<TagMatching, IntL, DoubleL>;

struct Pipeline : Harness {
  // The join is built from the split node, so split must be declared before join: members are
  // initialised in the order of their declaration.
  Pipeline()
      : source(addNewChild<SourceNode<CountSource>>(top, "Source")),
        chunks(addNewChild<ChunkProducerAlgorithmNode<PairChunks>>(top, std::size_t{4}, "Chunks")),
        split(addNewChild<Split>(top)),
        twice(addNewChild<AlgorithmNode<Twice>>(top, "Twice")),
        fourTimes(addNewChild<AlgorithmNode<FourTimes>>(top, "FourTimes")),
        join(addNewChild<Join>(top, split)),
        sink(addNewChild<SinkNode<CheckingSink, false>>(top, "Sink")) {
    ports_details::makeEdge<0, 0>(&source, &chunks);
    ports_details::makeEdge<0, 0>(&chunks, &split);
    ports_details::makeEdge<0, 0>(&split, &twice);
    // Port 1 of the split carries the double. It has to enter the join at port 1 as well, since
    // the join's lists are in the same order.
    ports_details::makeEdge<1, 0>(&split, &fourTimes);
    ports_details::makeEdge<0, 0>(&twice, &join);
    ports_details::makeEdge<0, 1>(&fourTimes, &join);
    ports_details::makeEdge<0, 0>(&join, &sink);
    // Closes the loop: each merged item the sink has finished gives the limiter one place back.
    // Without this edge the places would run out and the chunk producer would stop partway.
    tbb::flow::make_edge(sink.continue_msg_port(), chunks.decrement_port());
    parameterise();
  }
  SourceNode<CountSource>& source;
  ChunkProducerAlgorithmNode<PairChunks>& chunks;
  Split& split;
  AlgorithmNode<Twice>& twice;
  AlgorithmNode<FourTimes>& fourTimes;
  Join& join;
  SinkNode<CheckingSink, false>& sink;
};

/// Ends the test program when the runs have not finished long after they should have, so that a
/// hang fails the test instead of blocking the suite.
class Watchdog {
public:
  // The thread starts while the members are still being initialised. This works because thread_ is
  // declared last, so the mutex, the condition variable and the flag already exist; moving it up
  // would break that.
  explicit Watchdog(std::chrono::seconds limit)
      : thread_([this, limit] {
          std::unique_lock<std::mutex> lock(mutex_);
          // Returns false only if the limit has passed and the flag is still unset, so a spurious
          // wake-up doesn't end the program.
          if (!done_.wait_for(lock, limit, [this] { return finished_; })) {
            std::fprintf(stderr, "split-join runs still busy after %lld s: hung\n", static_cast<long long>(limit.count()));
            // Leaves without running destructors, which could wait for the hung threads. Standard
            // error is unbuffered, so the message still gets out.
            std::_Exit(EXIT_FAILURE);
          }
        }) {}
  ~Watchdog() {
    {
      // The flag changes under the lock, so the change can't slip in between the thread's check
      // and its wait and be missed.
      std::lock_guard<std::mutex> lock(mutex_);
      finished_ = true;
    }
    done_.notify_one();
    // A std::thread that is still joinable when destroyed terminates the program.
    thread_.join();
  }

private:
  std::mutex mutex_;
  std::condition_variable done_;
  bool finished_ = false;
  std::thread thread_;
};

}  // namespace

TEST(SplitJoinIntegration, EveryChunkArrivesOnceAtSixteenThreadsRunAfterRun) {
  // Holds for as long as this object lives, so it is created before the pipeline.
  tbb::global_control threads(tbb::global_control::max_allowed_parallelism, 16);
  int expected = 0;
  for (int i = 0; i < inputsPerRun; ++i) expected += 1 + i % 9;

  Pipeline p;
  // One limit for all 50 runs together. A failed ASSERT returns from the test, and the destructor
  // then stops the watchdog.
  Watchdog watchdog(std::chrono::seconds(120));
  for (int run = 0; run < 50; ++run) {
    CheckingSink::consumed = 0;
    CheckingSink::mismatched = 0;
    p.run();
    ASSERT_EQ(CheckingSink::consumed.load(), expected) << "run " << run;
    ASSERT_EQ(CheckingSink::mismatched.load(), 0) << "run " << run;
    // Nothing may stay behind in the join or the chunk producer, or it would carry over into the
    // next run of the same graph.
    ASSERT_EQ(p.join.getNumWaitingItems(), 0u);
    ASSERT_EQ(p.chunks.getNumPipelines(), 0u) << "run " << run;
  }
  EXPECT_TRUE(p.log->with("unmatched").empty());
  EXPECT_FALSE(p.top.wasAborted());
}
