#pragma once

// Shared fixtures of the node template tests: a top-level workflow whose logger records its
// lines, a workflow that records progress, counting continue receivers and small int bodies
// driven by their parameters.

#include "test_nodes.hpp"

#include <mavo/datatypes/i_meta_data.hpp>
#include <mavo/datatypes/workflow_item.hpp>
#include <mavo/nodes/add_new_child.hpp>
#include <mavo/nodes/core_event.hpp>
#include <mavo/nodes/i_algorithm_callback.hpp>
#include <mavo/nodes/i_progress_report_receiver.hpp>
#include <mavo/nodes/node.hpp>
#include <mavo/nodes/ports.hpp>
#include <mavo/nodes/processing_event.hpp>
#include <mavo/nodes/top_level_workflow.hpp>
#include <mavo/nodes/workflow.hpp>

#include <parameters/parameter_set.hpp>

#include <qarn/logging/logger.hpp>
#include <qarn/logging/sink.hpp>

#include <boost/make_shared.hpp>
#include <boost/mpl/vector.hpp>

#include <oneapi/tbb/flow_graph.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <regex>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace node_test {

using namespace qarn::mavo;
using mavo_test::messageOf;
using IntList = boost::mpl::vector<int>;
using IntItem = ItemOf<IntList>;

/// "LEVEL message" of a formatted line ("<date> <time> [tid=0x..] [LEVEL] <logger>: message\n");
/// the time of a printed event ("[@<local time>]") becomes "[@]".
inline std::string levelAndMessage(std::string const& line) {
  std::string::size_type const open = line.find("] [");
  std::string::size_type const close = open == std::string::npos ? open : line.find(']', open + 3);
  std::string::size_type const colon = close == std::string::npos ? close : line.find(": ", close);
  if (colon == std::string::npos) return "<unparsed> " + line;
  std::string level = line.substr(open + 3, close - open - 3);
  level.erase(level.find_last_not_of(' ') + 1);
  std::string message = line.substr(colon + 2);
  if (!message.empty() && message.back() == '\n') message.pop_back();
  return level + " " + std::regex_replace(message, std::regex(R"(\[@[^\]]*\])"), "[@]");
}

/// Keeps every formatted line a logger writes.
class RecordingLogSink : public qarn::logging::impl::ISink {
public:
  void write(qarn::logging::impl::Event const& event) override {
    std::lock_guard<std::mutex> lock(mutex_);
    lines_.push_back(event.text);
  }
  std::vector<std::string> lines() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return lines_;
  }
  /// levelAndMessage of the lines from the `from`-th on.
  std::vector<std::string> messages(std::size_t from = 0) const {
    std::vector<std::string> found;
    auto const all = lines();
    for (std::size_t i = from; i < all.size(); ++i) found.push_back(levelAndMessage(all[i]));
    return found;
  }
  /// Lines containing `part`.
  std::vector<std::string> linesWith(std::string const& part) const {
    std::vector<std::string> found;
    for (auto const& line : lines()) {
      if (line.find(part) != std::string::npos) found.push_back(line);
    }
    return found;
  }

private:
  mutable std::mutex mutex_;
  std::vector<std::string> lines_;
};

/// A workflow that records the progress reports of its children.
class ProgressWorkflow : public Workflow, public IProgressReportReceiver {
public:
  using Workflow::Workflow;
  void processProgressReport(std::string const& sender, Taggable const&, double fraction) override {
    std::lock_guard<std::mutex> lock(mutex_);
    reports_.emplace_back(sender, fraction);
  }
  std::size_t completions(std::string const& sender) const {
    std::lock_guard<std::mutex> lock(mutex_);
    std::size_t n = 0;
    for (auto const& [name, fraction] : reports_) n += (name == sender && fraction == 1.0);
    return n;
  }

private:
  mutable std::mutex mutex_;
  std::vector<std::pair<std::string, double>> reports_;
};

/// Counts continue messages in the sender's thread (a lightweight node runs a noexcept body in
/// place), so that messages sent after a cancellation are counted too.
class ContinueCounter {
public:
  explicit ContinueCounter(tbb::flow::graph& graph)
      : node_(graph, tbb::flow::unlimited, [this](tbb::flow::continue_msg const&) noexcept {
          count_.fetch_add(1);
          return tbb::flow::continue_msg();
        }) {}
  tbb::flow::receiver<tbb::flow::continue_msg>& receiver() { return node_; }
  int count() const { return count_.load(); }

private:
  std::atomic<int> count_{0};
  tbb::flow::function_node<tbb::flow::continue_msg, tbb::flow::continue_msg, tbb::flow::lightweight> node_;
};

/// A top-level workflow "Top" whose logger writes to a recording sink at `level`, with one
/// progress-recording workflow "W" under it for the nodes of a test.
struct Harness {
  explicit Harness(qarn::logging::Level::type level = qarn::logging::Level::INFO) {
    auto impl = boost::make_shared<qarn::logging::Logger::Impl>();
    impl->name = "test.nodes";
    impl->level = level;
    impl->sinks.push_back(qarn::logging::impl::SinkInfo{log, qarn::logging::Level::TRACE});
    top.getLogger() = qarn::logging::Logger(qarn::logging::Logger::Init{impl});
  }

  /// The definition of the tree with `edit` applied, handed to the workflow.
  template <class Edit>
  void parameterise(Edit edit) {
    ParameterSet definition = top.getParameterDefinition();
    edit(definition);
    top.setParameters(definition);
  }
  void parameterise() {
    parameterise([](ParameterSet&) {});
  }

  void run() {
    top.startExecution();
    top.joinAndMaybeRethrow();
  }

  std::vector<CoreEvent> drainEvents() {
    std::vector<CoreEvent> events;
    while (auto event = top.tryPopEventQueue()) events.push_back(*event);
    return events;
  }

  boost::shared_ptr<RecordingLogSink> log = boost::make_shared<RecordingLogSink>();
  TopLevelWorkflow top{"Top"};
  ProgressWorkflow& w = addNewChild<ProgressWorkflow>(top, "W");
};

/// Parameters shared by the test bodies: when the int payload equals "eventAt" the body throws
/// the event "eventName" (declared: "Boom", "Other").
struct EventSettings {
  static void declare(IParameterSet& set) {
    set.addParameter("eventAt", "value at which an event is thrown", -1, false);
    set.addParameter("eventName", "name of the thrown event", std::string("Boom"), false);
  }
  static void declareEvents(std::set<std::string>& events) {
    events.insert("Boom");
    events.insert("Other");
  }
  void read(IParameterSet const& set) {
    eventAt = set.getParameterValue<int>("eventAt");
    eventName = set.getParameterValue<std::string>("eventName");
  }
  void maybeThrow(int value) const {
    if (value == eventAt) throw ProcessingEvent(eventName, "at " + std::to_string(value));
  }
  int eventAt = -1;
  std::string eventName;
};

/// Produces 0 .. count-1 and tags each item "produced" with its value.
struct IntSourceBody {
  using output_typelist = IntList;
  static void getParameterDefinition(IParameterSet& set) {
    set.addParameter("count", "items to produce", 3, false);
    EventSettings::declare(set);
  }
  static void getEventList(std::set<std::string>& events) { EventSettings::declareEvents(events); }
  IntSourceBody() { constructed.fetch_add(1); }
  void setParameters(IParameterSet const& set) {
    count = set.getParameterValue<int>("count");
    events.read(set);
  }
  bool produce(int& value, IMetaData& meta) {
    sawCallback = sawCallback && callback != nullptr;
    if (next >= count) return false;
    value = next++;
    meta.setTag("produced", value);
    events.maybeThrow(value);
    return true;
  }

  IAlgorithmCallback* callback = nullptr;
  int count = 0;
  int next = 0;
  EventSettings events;
  static inline std::atomic<int> constructed{0};
  static inline std::atomic<bool> sawCallback{true};
};

/// Keeps every consumed value (and the body that consumed it) for inspection.
struct IntSinkBody {
  using input_typelist = IntList;
  static void getParameterDefinition(IParameterSet& set) { EventSettings::declare(set); }
  static void getEventList(std::set<std::string>& events) { EventSettings::declareEvents(events); }
  void setParameters(IParameterSet const& set) { events.read(set); }
  void consume(int const& value, IMetaData const&) {
    {
      std::lock_guard<std::mutex> lock(mutex);
      consumed.emplace_back(value, this);
    }
    sawCallback = sawCallback && callback != nullptr;
    events.maybeThrow(value);
  }

  IAlgorithmCallback* callback = nullptr;
  EventSettings events;
  static inline std::mutex mutex;
  static inline std::vector<std::pair<int, IntSinkBody const*>> consumed;
  static inline std::atomic<bool> sawCallback{true};
  static void reset() {
    std::lock_guard<std::mutex> lock(mutex);
    consumed.clear();
    sawCallback = true;
  }
};

/// Adds one; throws its event at "eventAt".
struct AddOneBody {
  using input_typelist = IntList;
  using output_typelist = IntList;
  static void getParameterDefinition(IParameterSet& set) { EventSettings::declare(set); }
  static void getEventList(std::set<std::string>& events) { EventSettings::declareEvents(events); }
  void setParameters(IParameterSet const& set) { events.read(set); }
  void process(int const& in, int& out) const {
    events.maybeThrow(in);
    out = in + 1;
  }
  EventSettings events;
};

/// Collects items in a concurrent-safe list.
class ItemList {
public:
  void add(IntItem const& item) {
    std::lock_guard<std::mutex> lock(mutex_);
    items_.push_back(item);
  }
  std::vector<IntItem> items() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return items_;
  }
  std::vector<int> values() const {
    std::vector<int> values;
    for (auto const& item : items()) values.push_back(*std::get<0>(item.getData()));
    return values;
  }

private:
  mutable std::mutex mutex_;
  std::vector<IntItem> items_;
};

/// Collects every item that reaches it, in the sender's thread (a lightweight node runs a
/// noexcept body in place).
class Collector : public Node, public Inputs<IntList> {
public:
  Collector(ITopLevelWorkflow& topLevel, std::string const& name)
      : Node(topLevel, name), node_(topLevel.get_tbb_flow_graph(), tbb::flow::unlimited, [this](IntItem const& item) noexcept {
          items.add(item);
          return tbb::flow::continue_msg();
        }) {
    inputPort<0>().receiver = &node_;
  }
  ItemList items;

private:
  tbb::flow::function_node<IntItem, tbb::flow::continue_msg, tbb::flow::lightweight> node_;
};

/// Waits up to five seconds for `condition`; true when it came.
template <class Condition>
bool waitFor(Condition condition) {
  auto const deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (!condition()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

}  // namespace node_test
