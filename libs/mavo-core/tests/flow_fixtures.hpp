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

#include <qarn/test_support/flow_test_nodes.hpp>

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
using qarn::test_support::Collector;
using qarn::test_support::ItemSource;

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
