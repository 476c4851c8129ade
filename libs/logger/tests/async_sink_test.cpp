/*
 * Tests AsyncSink and its concurrent_queue against recording sinks. The delivery tests build a
 * sink from a small XML element whose references are looked up in a map of named sinks, write
 * events to it and compare what the referenced sinks received. Delivery happens on the sink's
 * worker thread, so the comparison has to wait until stop() has drained the queue. Errors of the
 * worker and counts of dropped events are read back from captured standard error.
 */
#include "async_sink.hpp"
#include "recording_sink.hpp"

#include <boost/make_shared.hpp>
#include <boost/property_tree/exceptions.hpp>
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

namespace qarn::logging::impl {
namespace {

using test::FixedSinkContext;
using test::RecordingSink;

// The names a reference can pick: "low" takes all levels, "warn" takes WARN and above, and "null"
// stands for a reference without a recording sink.
struct Fixture {
  boost::shared_ptr<RecordingSink> low = boost::make_shared<RecordingSink>();
  boost::shared_ptr<RecordingSink> warn = boost::make_shared<RecordingSink>();
  std::map<std::string, SinkInfo> named() const {
    return {{"low", SinkInfo{low, Level::TRACE}}, {"warn", SinkInfo{warn, Level::WARN}}, {"null", SinkInfo{}}};
  }
  // The tree and the context end with this call while the sink lives on, so the sink has to take
  // what it needs from them during construction.
  std::unique_ptr<AsyncSink> make(std::string const& refs) const {
    log_conf tree = test::parseXml("<sink name=\"async\" class=\"qarn.logging.AsyncSink\">" + refs + "</sink>");
    FixedSinkContext context(tree.get_child("sink"), named());
    return std::make_unique<AsyncSink>(context);
  }
};

std::string ref(char const* name) { return std::string("<sink ref=\"") + name + "\"/>"; }

TEST(AsyncSink, KeepsOrderPerProducerAndAppliesReferencedLevels) {
  Fixture f;
  // Four threads write 500 events each, every tenth at ERROR. So low gets 2000 events, and warn
  // gets 50 from each thread, 200 in all.
  auto sink = f.make(ref("low") + ref("warn"));
  constexpr int kThreads = 4, kEvents = 500;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([&sink, t] {
      for (int i = 0; i < kEvents; ++i)
        sink->write(Event{std::to_string(t) + ":" + std::to_string(i), i % 10 == 0 ? Level::ERROR : Level::INFO});
    });
  for (auto& th : threads) th.join();
  sink->stop();
  auto texts = f.low->texts();
  ASSERT_EQ(texts.size(), std::size_t(kThreads * kEvents));
  // next[t] is the number expected next from thread t. Threads may interleave freely, but a lost,
  // repeated or swapped event within one thread breaks the comparison.
  std::vector<int> next(kThreads, 0);
  for (auto const& text : texts) {
    int t = std::stoi(text.substr(0, text.find(':')));
    EXPECT_EQ(std::stoi(text.substr(text.find(':') + 1)), next[t]++) << text;
  }
  EXPECT_EQ(f.warn->texts().size(), std::size_t(kThreads * kEvents / 10));
}

TEST(AsyncSink, NullAndDoubleReferences) {
  Fixture f;
  auto onlyNull = f.make(ref("null"));
  onlyNull->write(Event{"discarded", Level::FATAL});
  onlyNull->stop();

  auto twice = f.make(ref("low") + ref("null") + ref("low"));
  twice->write(Event{"x", Level::INFO});
  twice->stop();
  EXPECT_EQ(f.low->texts(), (std::vector<std::string>{"x", "x"}));
}

TEST(AsyncSink, StopDrainsSilentlyAndLaterWritesAreDroppedAndReported) {
  Fixture f;
  auto sink = f.make(ref("low"));
  for (int i = 0; i < 20000; ++i) sink->write(Event{std::to_string(i), Level::INFO});
  testing::internal::CaptureStderr();
  testing::internal::CaptureStdout();
  sink->stop();
  sink->stop();  // second call does nothing
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");

  testing::internal::CaptureStderr();
  sink->write(Event{"late", Level::INFO});
  sink->write(Event{"later", Level::INFO});
  // The dropped events may be reported as late as destruction, so the sink is destroyed before the
  // captured output is read.
  sink.reset();
  std::string const err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("There were 2 events dropped after the stop\n"), std::string::npos) << err;
  auto texts = f.low->texts();
  ASSERT_EQ(texts.size(), 20000u);
  EXPECT_EQ(texts.back(), "19999");
}

/// Drops the last reference to its asynchronous sink from inside a write of "release", that is
/// on that sink's own worker thread, once the test lets it.
class ReleasingSink : public test::RecordingSink {
public:
  void write(Event const& event) override {
    RecordingSink::write(event);
    if (event.text != "release") return;
    std::unique_lock<std::mutex> lock(mutex_);
    // The predicate covers the case where openGate() ran before this wait began.
    open_.wait(lock, [this] { return opened_; });
    // When this is the last reference, the sink's destructor runs right here, on the worker thread
    // that is still inside this write.
    holder_.reset();
  }
  void hold(std::shared_ptr<AsyncSink> sink) { holder_ = std::move(sink); }
  void openGate() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      opened_ = true;
    }
    open_.notify_all();
  }

private:
  std::mutex mutex_;
  std::condition_variable open_;
  bool opened_ = false;
  std::shared_ptr<AsyncSink> holder_;
};

// The sink cannot join its worker from the worker's own thread. The worker then finishes on
// the state it shares with the sink: it still delivers what was queued and ends without
// touching the destroyed sink (the sanitizer build sees any such access).
TEST(AsyncSink, DestroyedOnItsOwnWorkerTheWorkerFinishesSafely) {
  auto releasing = boost::make_shared<ReleasingSink>();
  log_conf tree = test::parseXml("<sink name=\"async\">" + ref("r") + "</sink>");
  auto sink = std::make_shared<AsyncSink>(FixedSinkContext(tree.get_child("sink"), {{"r", SinkInfo{releasing, Level::TRACE}}}));
  AsyncSink* raw = sink.get();
  releasing->hold(std::move(sink));
  testing::internal::CaptureStderr();
  // These writes use a raw pointer, so they must be finished before the gate opens: from then on
  // the worker may destroy the sink at any moment.
  for (char const* text : {"a", "release", "b", "c"}) raw->write(Event{text, Level::INFO});
  releasing->openGate();
  // The worker holds the referenced sinks until it ends.
  auto const deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  // One reference is the local variable's own, so a count of 1 means that the worker has let go of
  // its share. After ten seconds the test gives up.
  while (releasing.use_count() > 1 && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  std::string const err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(releasing.use_count(), 1) << "the worker did not end";
  EXPECT_EQ(releasing->texts(), (std::vector<std::string>{"a", "release", "b", "c"}));
  EXPECT_NE(err.find("AsyncSink::stop: Caught exception!"), std::string::npos) << err;
}

TEST(AsyncSink, ChainedSinksPassEventsThroughInOrder) {
  Fixture f;
  auto second = boost::make_shared<AsyncSink>([&] {
    static log_conf tree;
    // The tree is static so that the child handed to the context still exists after the lambda has
    // returned.
    tree = test::parseXml("<sink name=\"second\">" + ref("low") + "</sink>");
    return FixedSinkContext(tree.get_child("sink"), f.named());
  }());
  log_conf tree = test::parseXml("<sink name=\"first\">" + ref("second") + "</sink>");
  auto named = f.named();
  named["second"] = SinkInfo{second, Level::TRACE};
  auto first = std::make_unique<AsyncSink>(FixedSinkContext(tree.get_child("sink"), named));
  for (int i = 0; i < 1000; ++i) first->write(Event{std::to_string(i), Level::INFO});
  // The first sink must stop first: its drain writes into the second, which would drop those
  // events if it had already been stopped.
  first->stop();
  second->stop();
  auto texts = f.low->texts();
  ASSERT_EQ(texts.size(), 1000u);
  for (int i = 0; i < 1000; ++i) EXPECT_EQ(texts[i], std::to_string(i));
}

TEST(AsyncSink, FailingReferencedSinkIsReportedAndWritingGoesOn) {
  Fixture f;
  // The second write to low throws, so event "1" is missing there, while warn still gets all five
  // events.
  f.low->throwOnCall(2);
  auto sink = f.make(ref("low") + ref("warn"));
  testing::internal::CaptureStderr();
  for (int i = 0; i < 5; ++i) sink->write(Event{std::to_string(i), Level::ERROR});
  sink->stop();
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("Worker thread write failure"), std::string::npos) << err;
  EXPECT_NE(err.find("recording sink failure"), std::string::npos) << err;
  EXPECT_EQ(err.find("remaining events"), std::string::npos) << err;
  EXPECT_EQ(f.low->texts(), (std::vector<std::string>{"0", "2", "3", "4"}));
  EXPECT_EQ(f.warn->texts().size(), 5u);  // the failure of one sink does not hide the event from the next
}

// The queue never grows past its capacity: values beyond it, and values after the stop, are
// dropped and counted, while the consumer still takes everything queued before the stop.
TEST(AsyncSink, QueueIsBoundedAndCountsWhatItDrops) {
  // With a capacity of 2, the values 1 and 2 fit and 3 is dropped as too many. The 4 counts as
  // dropped after the stop, although the queue is still full.
  concurrent_queue<int> queue(2);
  EXPECT_TRUE(queue.push(1));
  EXPECT_TRUE(queue.push(2));
  EXPECT_FALSE(queue.push(3));
  EXPECT_EQ(queue.size(), 2u);
  EXPECT_EQ(queue.dropped_full(), 1u);
  queue.request_stop();
  EXPECT_FALSE(queue.push(4));
  EXPECT_EQ(queue.dropped_after_stop(), 1u);
  std::deque<int> batch;
  // After a stop, a take still returns true while values are queued; false then tells the consumer
  // to end.
  ASSERT_TRUE(queue.wait_take_all(batch));
  EXPECT_EQ(batch, (std::deque<int>{1, 2}));
  batch.clear();
  EXPECT_FALSE(queue.wait_take_all(batch));
}

TEST(AsyncSink, ConstructionErrors) {
  Fixture f;
  struct Case {
    std::string children;
    std::string message;
  } const cases[] = {
      {"", "No <sink> reference within sink 'async' element"},
      {"<other/>", "No <sink> reference within sink 'async' element"},
      {ref("async"), "Invalid self-reference within <sink> reference of sink 'async'"},
      {ref("missing"), "Unknown <sink> reference 'missing'"},
  };
  for (auto const& c : cases) {
    try {
      f.make(c.children);
      ADD_FAILURE() << "accepted " << c.children;
    } catch (std::runtime_error const& e) {
      EXPECT_EQ(e.what(), c.message);
    }
  }
  // A reference without its ref attribute and a sink without a name fail in the property tree
  // lookup, hence the different exception type.
  EXPECT_THROW(f.make("<sink/>"), boost::property_tree::ptree_bad_path);
  log_conf unnamed = test::parseXml("<sink>" + ref("low") + "</sink>");
  EXPECT_THROW(AsyncSink(FixedSinkContext(unnamed.get_child("sink"), f.named())), boost::property_tree::ptree_bad_path);
}

}  // namespace
}  // namespace qarn::logging::impl
