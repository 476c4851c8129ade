/*
 * Runs an input source node inside a small workflow and checks what leaves it: one description per
 * completed run, and none from an aborted one. Flow connects port 0 of the source to port 0 of a
 * collector and sets file name and format while nothing is running yet. Its run() starts the graph
 * and waits for it, so the tests can then read the collected descriptions without the lock.
 * Failures are read from the event queue of the top-level workflow and its abort flag.
 */
#include "input_fixtures.hpp"
#include "qdx_fixtures.hpp"

#include <mavo/datatypes/workflow_item.hpp>
#include <mavo/nodes/add_new_child.hpp>
#include <mavo/nodes/i_progress_report_receiver.hpp>
#include <mavo/nodes/node.hpp>
#include <mavo/nodes/ports.hpp>
#include <mavo/nodes/source_node.hpp>
#include <mavo/nodes/top_level_workflow.hpp>
#include <mavo/nodes/workflow.hpp>
#include <parameters/parameter_set.hpp>

#include <qarn/test_support/log_capture.hpp>

#include <boost/mpl/vector.hpp>

#include <oneapi/tbb/flow_graph.h>

#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <vector>

namespace {

using namespace ioutils_test;
using namespace qarn::mavo;

using InfoList = boost::mpl::vector<MsInputInfo>;
using InfoItem = ItemOf<InfoList>;

class PlainWorkflow : public Workflow, public IProgressReportReceiver {
public:
  using Workflow::Workflow;
  void processProgressReport(std::string const&, Taggable const&, double) override {}
};

/// Keeps the descriptions it receives.
class InfoCollector : public Node, public Inputs<InfoList> {
public:
  // The body captures this and uses mutex and infos. Both are declared before node_, so they exist
  // before the node does and outlive it on destruction; keep that order.
  InfoCollector(ITopLevelWorkflow& topLevel, std::string const& name)
      : Node(topLevel, name), node_(topLevel.get_tbb_flow_graph(), tbb::flow::unlimited, [this](InfoItem const& item) {
          // The node has unlimited concurrency, so several bodies may append at the same time.
          std::lock_guard<std::mutex> lock(mutex);
          infos.push_back(*std::get<0>(item.getData()));
          return tbb::flow::continue_msg();
        }) {
    // The port keeps the address of a member, so a collector must stay where it was built.
    inputPort<0>().receiver = &node_;
  }
  std::mutex mutex;
  std::vector<MsInputInfo> infos;

private:
  tbb::flow::function_node<InfoItem, tbb::flow::continue_msg, tbb::flow::lightweight> node_;
};

/// A workflow with the input source feeding a collector.
struct Flow {
  // The initializers depend on each other: w is added to top, source and collector to w.
  // Reordering the members would use a parent before it is initialized.
  TopLevelWorkflow top{"Top"};
  PlainWorkflow& w = addNewChild<PlainWorkflow>(top, "W");
  SourceNode<InputInfoSource>& source = addNewChild<SourceNode<InputInfoSource>>(w, "Input");
  InfoCollector& collector = addNewChild<InfoCollector>(w, "Collector");

  Flow(std::string const& fileName, std::string const& dataFormat) {
    ports_details::makeEdge<0, 0>(&source, &collector);
    // The definition is fetched once the children have been added, because the path W.Input is
    // built from their names.
    ParameterSet definition = top.getParameterDefinition();
    auto input = definition.findParameterSet("W.Input");
    input->setParameterValue("filename", fileName);
    input->setParameterValue("dataFormat", dataFormat);
    top.setParameters(definition);
  }
  void run() {
    top.startExecution();
    top.joinAndMaybeRethrow();
  }
};

TEST(InputSourceNode, SendsExactlyOneDescriptionPerRun) {
  Store store;
  Flow flow(store.file(), "tdf");
  // The same flow runs twice and infos is not cleared between runs, so its size has to equal the
  // run number: 1, then 2.
  for (std::size_t run = 1; run <= 2; ++run) {
    flow.run();
    ASSERT_EQ(flow.collector.infos.size(), run);
    MsInputInfo const& info = flow.collector.infos.back();
    EXPECT_EQ(info.fileName, store.file());
    EXPECT_EQ(info.msmsType, 8);
    EXPECT_EQ(info.numberMsSpectra, store.framesOfType(0));
    EXPECT_EQ(info.numberPrecursors, store.result.truth.precursors.size());
  }
  EXPECT_FALSE(flow.top.wasAborted());
}

TEST(InputSourceNode, AThrownEventEndsTheRunWithoutADescription) {
  Store store;
  // The store is the kind the previous test reads as tdf; only the format name differs. run()
  // returns normally, and the failure shows in the abort flag and the queue.
  Flow flow(store.file(), "tsf");
  flow.run();
  EXPECT_TRUE(flow.collector.infos.empty());
  EXPECT_TRUE(flow.top.wasAborted());
  bool seen = false;
  // Popping consumes the events, and the loop ends when the queue yields nothing. Events with
  // other paths are skipped.
  while (auto event = flow.top.tryPopEventQueue()) {
    if (event->getPathName().find("UnknownDataFormat") != std::string::npos) {
      seen = true;
      EXPECT_EQ(event->getInfo(), store.file());
    }
  }
  EXPECT_TRUE(seen);
}

// An older-format failure is reported, not thrown: under the policy Continue the description
// (filled as far as it got) still leaves the node; under the default policy the run is aborted.
TEST(InputSourceNode, AReportedOlderFormatFailureLetsItsPolicyDecide) {
  qdxsynth::Options o = smallQdxOptions();
  o.spectra = 30;
  QdxAcquisition const acquisition(o, "ioutils-qdx-node");
  std::string const file = acquisition.mainFile();
  // Only the index file goes; the main file stays, and it is the main file's path that the event
  // carries.
  fs::remove(acquisition.directory() + "/analysis.qdx_idx");
  for (EventPolicy const policy : {EventPolicy::Continue, EventPolicy::AbortWorkflow}) {
    SCOPED_TRACE(static_cast<int>(policy));
    // Each policy gets its own flow, so descriptions, events and the abort flag of the first pass
    // cannot leak into the second.
    Flow flow(file, "qdx");
    flow.source.setEventPolicy("FileDoesntExist", policy);
    qarn::test_support::capturedLog([&] { flow.run(); });
    bool seen = false;
    while (auto event = flow.top.tryPopEventQueue()) {
      if (event->getPathName().find("FileDoesntExist") != std::string::npos) {
        seen = true;
        EXPECT_EQ(event->getInfo(), file);
      }
    }
    EXPECT_TRUE(seen);
    if (policy == EventPolicy::Continue) {
      ASSERT_EQ(flow.collector.infos.size(), 1u);
      EXPECT_EQ(flow.collector.infos[0].fileName, file);
      // The acquisition was generated with 30 spectra, yet the count stays 0: the file name was
      // filled in before the failure, the count was not.
      EXPECT_EQ(flow.collector.infos[0].numberMsSpectra, 0u);
      EXPECT_FALSE(flow.top.wasAborted());
    } else {
      EXPECT_TRUE(flow.collector.infos.empty());
      EXPECT_TRUE(flow.top.wasAborted());
    }
  }
}

}  // namespace
