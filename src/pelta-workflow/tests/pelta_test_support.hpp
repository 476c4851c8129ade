#pragma once

// Generated acquisitions, their descriptions, and a small top-level workflow that feeds prepared
// items to one node and keeps what leaves it.

#include <ioutils/input_info_source.hpp>
#include <ioutils/ms_input_info.hpp>

#include <tdfsynth/generator.hpp>
#include <tdfsynth/options.hpp>

#include <mavo/datatypes/dummy_meta_data.hpp>
#include <mavo/datatypes/workflow_item.hpp>
#include <mavo/nodes/add_new_child.hpp>
#include <mavo/nodes/i_algorithm_callback.hpp>
#include <mavo/nodes/node.hpp>
#include <mavo/nodes/ports.hpp>
#include <mavo/nodes/processing_event.hpp>
#include <mavo/nodes/top_level_workflow.hpp>
#include <parameters/parameter.hpp>
#include <parameters/parameter_set.hpp>

#include <qarn/test_support/flow_test_nodes.hpp>
#include <qarn/test_support/temp_dir.hpp>

#include <oneapi/tbb/flow_graph.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cstddef>
#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

namespace pelta_test {

using namespace qarn::mavo;
using qarn::io::mavo::MsInputInfo;

/// A small QUELF acquisition: several precursors per frame, each fragmented in two frames.
inline tdfsynth::Options quelfOptions() {
  tdfsynth::Options o;
  o.frames = 36;
  o.scans = 80;
  o.bins = 60000;
  o.features = 24;
  o.precursorRepeats = 2;
  o.threads = 1;
  return o;
}

/// A generated acquisition "run.d" in a fresh temporary folder.
struct Store {
  qarn::test_support::TempDir dir{"pelta"};
  tdfsynth::GenerationResult result;

  explicit Store(tdfsynth::Options const& o = quelfOptions()) {
    result = tdfsynth::generate(o, std::filesystem::path(dir.path().string()) / "run.d");
  }
  std::string file() const { return (result.dDirectory / "analysis.tdf").string(); }
  std::size_t precursorCount() const { return result.truth.precursors.size(); }
};

class NoCallback : public IAlgorithmCallback {
public:
  bool cancellationRequested() const override { return false; }
  void reportProgress(double) const override {}
  void reportEvent(ProcessingEvent const&) const override {}
};

/// The description of a store as the graph's input source makes it.
inline MsInputInfo describe(Store const& store) {
  qarn::io::mavo::InputInfoSource source;
  ParameterSet p("InputInfoSource");
  qarn::io::mavo::InputInfoSource::getParameterDefinition(p);
  p.setParameterValue("filename", store.file());
  p.setParameterValue("dataFormat", std::string("tdf"));
  p.setParameterValue("calibrationState", std::string("off"));
  p.setParameterValue("calibrationStateParameter", std::string());
  source.setParameters(p);
  NoCallback callback;
  source.setAlgorithmCallbackInfo(&callback);
  DummyMetaData metadata;
  MsInputInfo info;
  EXPECT_TRUE(source.produce(info, metadata));
  return info;
}

using qarn::test_support::ItemSource;

/// Keeps every item that arrives, like the shared test collector; besides, the first `releases`
/// of them each send one continue message to a limiter (as the result sinks do once they
/// consumed an item).
template <class L>
class ReleasingCollector : public Node, public Inputs<L> {
public:
  using item_type = ItemOf<L>;
  ReleasingCollector(ITopLevelWorkflow& topLevel, std::string const& name)
      : Node(topLevel, name),
        stage_(topLevel.get_tbb_flow_graph(), tbb::flow::unlimited,
               [this](item_type const& item) {
                 {
                   std::lock_guard<std::mutex> lock(mutex_);
                   items_.push_back(item);
                 }
                 if (releases_.fetch_sub(1) > 0) {
                   if (decrement_ != nullptr) decrement_->try_put(tbb::flow::continue_msg());
                 } else {
                   releases_.fetch_add(1);
                 }
                 return tbb::flow::continue_msg();
               }) {
    this->template inputPort<0>().receiver = &stage_;
  }
  /// Every arriving item releases one slot of `limiter` while `releases` lasts.
  void releaseInto(tbb::flow::receiver<tbb::flow::continue_msg>& decrement, long releases) {
    decrement_ = &decrement;
    releases_.store(releases);
  }
  std::vector<item_type> items() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return items_;
  }

private:
  mutable std::mutex mutex_;
  std::vector<item_type> items_;
  tbb::flow::receiver<tbb::flow::continue_msg>* decrement_ = nullptr;
  std::atomic<long> releases_{0};
  tbb::flow::function_node<item_type, tbb::flow::continue_msg> stage_;
};

/// Sets every required key of the set and its child sets that has no value to its default.
inline void fillRequired(ParameterSet& set) {
  for (std::string const& key : set.getKeys()) {
    Parameter const* p = set.getParameterObject(key);
    if (p != nullptr && p->isRequired() && !p->isSet()) set.setParameterValue(key, p->getValue());
  }
}

/// The paths of the events left in the queue of `top`.
inline std::vector<std::string> drainEvents(TopLevelWorkflow& top) {
  std::vector<std::string> events;
  while (auto event = top.tryPopEventQueue()) events.push_back(event->getPathName());
  return events;
}

}  // namespace pelta_test
