// Both sinks placed in serial sink nodes of a workflow, as the top-level workflow places them:
// their parameter keys, and the completion step after the run that commits or discards their
// outputs.
#include <zorvex/algos/mgf_sink.hpp>
#include <zorvex/algos/msms_sqlite_sink.hpp>
#include <zorvex/algos/output_sink_completion.hpp>

#include "compound_fixture.hpp"
#include "features_file_fixture.hpp"

#include <featurescore/mgf_reader.hpp>
#include <mavo/nodes/add_new_child.hpp>
#include <mavo/nodes/node.hpp>
#include <mavo/nodes/ports.hpp>
#include <mavo/nodes/sink_node.hpp>
#include <mavo/nodes/top_level_workflow.hpp>
#include <parameters/parameter_set.hpp>
#include <qarn/test_support/flow_test_nodes.hpp>
#include <qarn/test_support/temp_dir.hpp>

#include <boost/filesystem.hpp>
#include <gtest/gtest.h>
#include <oneapi/tbb/flow_graph.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using namespace zorvex_sink_test;
using namespace qarn::mavo;
using qarn::test_support::TempDir;
using qarn::zvx::FeatureFinder4d;
using Mgf = qarn::zvx::MGFOutput<FeatureFinder4d>;
using Msms = qarn::zvx::MsmsSqliteOutput<FeatureFinder4d>;
using SinkInput = Mgf::input_typelist;
namespace fs = boost::filesystem;

using ItemSource = qarn::test_support::ItemSource<SinkInput>;

// Builds a workflow in which one source feeds the same two items to both sinks. Members are
// initialised in declaration order, so the paths can be derived from the temporary folder, and
// that folder, declared first, is destroyed last, after the workflow. The completion step is left
// to the tests, which choose its outcome.
struct SinkRun {
  TempDir dir{"zorvex-sinks"};
  fs::path folder = dir.path() / "run7.d";
  std::shared_ptr<qarn::io::mavo::MsInputInfo> info =
      std::make_shared<qarn::io::mavo::MsInputInfo>(acquisition(dir.path().string(), "run7.d"));
  std::string mgf = (folder / "run7.mgf").string();
  std::string features = (folder / "run7.d.features").string();

  TopLevelWorkflow top{"Top"};
  SinkNode<Mgf, true>* mgfNode = nullptr;
  SinkNode<Msms, true>* msmsNode = nullptr;

  SinkRun() {
    fs::create_directories(folder);
    // The folder has to exist before this file is written into it. The numbers 7 and 9 are used
    // again for the precursors of the two compounds below.
    writeFeaturesFile(*info, {7, 9});
    std::vector<ItemSource::item_type> items;
    for (unsigned long number : {7ul, 9ul}) {
      auto compound = std::make_shared<qarn::zvx::ZorvexCompound>();
      compound->compoundList = makeList({{200.0, 1000.0f}, {201.0, 500.0f}, {300.0, 50.0f}}, {{ComponentDef{1, {0, 1}, 0}}});
      compound->precursorInfo = makePrecursor(number, 60.0, 500.0, 2);
      // Both items share one acquisition info, while each has its own compound.
      items.emplace_back(std::make_tuple(info, compound));
    }
    auto& source = addNewChild<ItemSource>(top, "Source", std::move(items));
    mgfNode = &addNewChild<SinkNode<Mgf, true>>(top, "MGFOutput");
    msmsNode = &addNewChild<SinkNode<Msms, true>>(top, "MsmsSqliteOutput");
    ports_details::makeEdge<0, 0>(&source, mgfNode);
    ports_details::makeEdge<0, 0>(&source, msmsNode);
  }

  // Only the SQLite sink is switched on explicitly; the MGF sink runs with the values of its
  // parameter definition. The values go in before the start, and the join waits for the run to
  // end, so a test can look at the files as soon as this returns.
  void execute() {
    ParameterSet parameters = top.getParameterDefinition();
    parameters.setParameterValue("MsmsSqliteOutput.enable", true);
    top.setParameters(parameters);
    top.startExecution();
    top.joinAndMaybeRethrow();
  }
};

// The keys carry the node name as prefix but not the name of the top workflow, and the source adds
// none. The whole list is compared, so a key that is added, renamed or moved in the order fails
// here.
TEST(SinkNodes, ParameterKeysUnderTheNodeNames) {
  SinkRun run;
  EXPECT_EQ(run.top.getParameterDefinition().getKeys(),
            (std::vector<std::string>{"MGFOutput.convertToSingleCharge", "MGFOutput.cutTooHighMasses",
                                      "MGFOutput.deisotopedPeaklist", "MGFOutput.enable",
                                      "MGFOutput.enableMultiPeptideEntries", "MGFOutput.fillNonDeconvolutedValue",
                                      "MGFOutput.fillStrategy", "MGFOutput.mgfMode", "MsmsSqliteOutput.enable",
                                      "MsmsSqliteOutput.fillNonDeconvolutedValue", "MsmsSqliteOutput.fillStrategy",
                                      "MsmsSqliteOutput.writeAllRawPeaks"}));
  EXPECT_TRUE(run.top.getEventList().empty());
}

TEST(SinkNodes, CompletionStepCommitsBothOutputsOfACompletedRun) {
  SinkRun run;
  run.execute();
  // Checked between the run and the completion step: a finished run alone must not make either
  // output visible.
  EXPECT_FALSE(fs::exists(run.mgf)) << "no MGF before the completion step";
  EXPECT_EQ(queryNumber(run.features, "SELECT count(*) FROM MsmsPeaklist"), 0.0);

  qarn::zvx::completeOutputSink(*run.mgfNode, true);
  qarn::zvx::completeOutputSink(*run.msmsNode, true);
  // One entry for each of the two compounds, and likewise two peak list rows below.
  EXPECT_EQ(featurescore::readMgf(run.mgf).size(), 2u);
  EXPECT_EQ(queryNumber(run.features, "SELECT count(*) FROM MsmsPeaklist"), 2.0);
  // This count does not follow the number of compounds: two arrived, yet one row is expected.
  EXPECT_EQ(queryNumber(run.features, "SELECT count(*) FROM LcTimsMsFeature"), 1.0);
}

// The run itself ends normally; the failure is expressed only by the false passed to the
// completion step.
TEST(SinkNodes, CompletionStepDiscardsBothOutputsOfAFailedRun) {
  SinkRun run;
  // Placed before the run, so that the test can tell an untouched earlier result from one that was
  // overwritten or deleted.
  qarn::test_support::writeFile(run.mgf, "old\n");
  run.execute();
  qarn::zvx::completeOutputSink(*run.mgfNode, false);
  qarn::zvx::completeOutputSink(*run.msmsNode, false);
  // (A reading connection may leave SQLite's companion files; look before reading.)
  EXPECT_EQ(filesIn(run.folder), (std::set<std::string>{"run7.d.features", "run7.mgf"}));
  EXPECT_EQ(qarn::test_support::readFile(run.mgf), "old\n");
  EXPECT_EQ(queryNumber(run.features, "SELECT count(*) FROM MsmsPeaklist"), 0.0);
}

// The workflow has no source and is never started, so no item reaches the sink and setting
// parameters alone gives it no body. Completion with true must accept such a node without
// throwing.
TEST(SinkNodes, NodesThatReceivedNothingHaveNothingToComplete) {
  TopLevelWorkflow top("Top");
  auto& mgf = addNewChild<SinkNode<Mgf, true>>(top, "MGFOutput");
  top.setParameters(top.getParameterDefinition());
  EXPECT_FALSE(mgf.hasBody());
  EXPECT_NO_THROW(qarn::zvx::completeOutputSink(mgf, true));
  // Asked again because the completion step must not create a body in order to complete it.
  EXPECT_FALSE(mgf.hasBody());
}

}  // namespace
