#pragma once

// Fixtures for the fan-out, fan-in and gate node tests: a top-level workflow whose logger keeps
// its lines, a source that sends prepared items, and a collector of what arrives.

#include <mavo/datatypes/workflow_item.hpp>
#include <mavo/nodes/add_new_child.hpp>
#include <mavo/nodes/i_top_level_workflow.hpp>
#include <mavo/nodes/node.hpp>
#include <mavo/nodes/ports.hpp>
#include <mavo/nodes/top_level_workflow.hpp>

#include <parameters/parameter_set.hpp>

#include <qarn/logging/logger.hpp>
#include <qarn/logging/sink.hpp>

#include <boost/make_shared.hpp>

#include <oneapi/tbb/flow_graph.h>

#include <cstddef>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace flow_test {

using namespace qarn::mavo;

/// Keeps every line written to it.
class LogLines : public qarn::logging::impl::ISink {
public:
  void write(qarn::logging::impl::Event const& event) override {
    std::lock_guard<std::mutex> lock(mutex_);
    lines_.push_back(event.text);
  }
  std::vector<std::string> with(std::string const& part) const {
    std::lock_guard<std::mutex> lock(mutex_);
    std::vector<std::string> found;
    for (auto const& line : lines_) {
      if (line.find(part) != std::string::npos) found.push_back(line);
    }
    return found;
  }

private:
  mutable std::mutex mutex_;
  std::vector<std::string> lines_;
};

/// A top-level workflow "Top" logging at `level` into `log`.
struct Harness {
  explicit Harness(qarn::logging::Level::type level = qarn::logging::Level::INFO) {
    auto impl = boost::make_shared<qarn::logging::Logger::Impl>();
    impl->name = "test.flow";
    impl->level = level;
    impl->sinks.push_back(qarn::logging::impl::SinkInfo{log, qarn::logging::Level::TRACE});
    top.getLogger() = qarn::logging::Logger(qarn::logging::Logger::Init{impl});
  }
  void parameterise() { top.setParameters(top.getParameterDefinition()); }
  void run() {
    top.startExecution();
    top.joinAndMaybeRethrow();
  }

  boost::shared_ptr<LogLines> log = boost::make_shared<LogLines>();
  TopLevelWorkflow top{"Top"};
};

/// Sends the items it was given, one after another, at every run.
template <class L>
class ItemSource : public Node, public Outputs<L> {
public:
  using item_type = ItemOf<L>;
  ItemSource(ITopLevelWorkflow& topLevel, std::string const& name, std::vector<item_type> items)
      : Node(topLevel, name), items_(std::move(items)), stage_(topLevel.get_tbb_flow_graph(), [this](tbb::flow_control& control) {
          if (next_ >= items_.size()) {
            control.stop();
            return item_type();
          }
          return items_[next_++];
        }) {
    this->template outputPort<0>().sender = &stage_;
    registerPreparationCallback([this] { next_ = 0; });
  }
  void startSending() override { stage_.activate(); }

private:
  std::vector<item_type> items_;
  std::size_t next_ = 0;
  tbb::flow::input_node<item_type> stage_;
};

/// Keeps every item that arrives, from any number of threads.
template <class L>
class Collector : public Node, public Inputs<L> {
public:
  using item_type = ItemOf<L>;
  /// Concurrency 1 keeps the arrival order.
  Collector(ITopLevelWorkflow& topLevel, std::string const& name, std::size_t concurrency = tbb::flow::unlimited)
      : Node(topLevel, name), stage_(topLevel.get_tbb_flow_graph(), concurrency, [this](item_type const& item) {
          std::lock_guard<std::mutex> lock(mutex_);
          items_.push_back(item);
          return tbb::flow::continue_msg();
        }) {
    this->template inputPort<0>().receiver = &stage_;
  }
  std::vector<item_type> items() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return items_;
  }
  void clear() {
    std::lock_guard<std::mutex> lock(mutex_);
    items_.clear();
  }

private:
  mutable std::mutex mutex_;
  std::vector<item_type> items_;
  tbb::flow::function_node<item_type, tbb::flow::continue_msg> stage_;
};

/// A new item over L with the given payload objects and tags.
template <class L, class... T>
ItemOf<L> makeItem(std::shared_ptr<T> const&... payload) {
  return ItemOf<L>(std::make_tuple(payload...));
}

/// The message of the exception `call` throws, "<no exception>" when none.
inline std::string messageOf(std::function<void()> const& call) {
  try {
    call();
  } catch (std::exception const& e) {
    return e.what();
  }
  return "<no exception>";
}

}  // namespace flow_test
