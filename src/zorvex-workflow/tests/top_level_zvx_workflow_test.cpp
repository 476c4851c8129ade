/*
 * Checks the root workflow on its real graph for both acquisition kinds: child order, event
 * policies, the parameter tree with its visible and hidden keys, the list of failed outputs and a
 * complete run. Most tests only construct the root and query it, because children, policies and
 * definition exist right after construction. The last test alone starts execution, on a generated
 * acquisition in a temporary directory. There the order matters: set the parameters, start, join,
 * conclude, then look for the written file once the workflow is destroyed.
 */
#include <zorvex/workflow/top_level_zvx_workflow.hpp>

#include <zorvex/workflow/top_level_parameters.hpp>

#include <mavo/nodes/core_event.hpp>
#include <mavo/nodes/event_policy.hpp>
#include <parameters/parameter_set.hpp>
#include <qarn/test_support/log_capture.hpp>
#include <qarn/test_support/temp_dir.hpp>

#include <tdfsynth/generator.hpp>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace zvx_workflow_test {
namespace {

using qarn::mavo::EventPolicy;
using qarn::test_support::capturedLog;
using qarn::test_support::linesOf;
using qarn::zvx::TopLevelZvxWorkflow;
using testing::ElementsAre;
using testing::HasSubstr;
using testing::StartsWith;

// Keeps the order in which getChildNodes lists the children, so a test can check a child by its
// index. The names are copied and stay usable apart from the workflow.
std::vector<std::string> childNames(qarn::mavo::Workflow const& workflow) {
  std::vector<std::string> names;
  for (auto const* child : workflow.getChildNodes()) names.push_back(child->getNodeName());
  return names;
}

TEST(TopLevelZvxWorkflow, FourDimensionalRootHasItsTenChildrenInOrder) {
  std::unique_ptr<TopLevelZvxWorkflow> workflow;
  // The root logs its greeting while it is constructed, so construction itself runs inside the
  // capture. The pointer is declared outside the lambda to keep the workflow alive for the checks
  // that follow.
  std::string const log = capturedLog([&] { workflow = std::make_unique<TopLevelZvxWorkflow>(false, qarn::zvx::Ms4d); });
  EXPECT_EQ(workflow->getNodeName(), "Velquist");
  auto const names = childNames(*workflow);
  // A fatal check: with fewer names the indexing below would read past the end of the vector.
  ASSERT_EQ(names.size(), 10u);
  EXPECT_EQ(names[0], "InputInfoSource");
  EXPECT_EQ(names[1], "[NumberingNode]");
  EXPECT_EQ(names[2], "PeltaWorkflow");
  EXPECT_EQ(names[3], "RepeatMsInput");
  EXPECT_THAT(names[4], StartsWith("<"));  // the precursor-order stage's generated name
  EXPECT_THAT(names[5], StartsWith("<"));  // the limiter's generated name
  EXPECT_EQ(names[6], "MGFOutput");
  EXPECT_EQ(names[7], "MsmsSqliteOutput");
  EXPECT_THAT(names[8], StartsWith("<"));  // the synchroniser's generated name
  EXPECT_EQ(names[9], "MsmsPelorinOutput");
  // Two loggers with similar names write one line each during construction. Both comparisons are
  // exact, so an additional INFO line from either logger fails the test.
  EXPECT_EQ(linesOf(log, "INFO ", "qarn.zvx.TopLevelZvxWorkflow"), "This is Zorvex 3.13.1.1\n");
  EXPECT_EQ(linesOf(log, "INFO ", "TopLevelZvxWorkflow"), "Initializing 4d Feature Finder Workflow for lc-kestrix data\n");
}

TEST(TopLevelZvxWorkflow, InputEventsAbortExceptAMissingReferenceTransformator) {
  TopLevelZvxWorkflow workflow(false, qarn::zvx::Ms4d);
  // A policy is looked up by the child's name, a dot and the event. An event name may itself
  // contain a colon, as in "InputInfoSource.UnsuitableData:Polarity".
  for (std::string const event : {"FileDoesntExist", "FileCannotOpen", "UnknownDataFormat", "FileCannotWriteCache", "DataCorrupt",
                                  "UnsuitableData:Polarity", "UnsuitableData:Instrument"}) {
    EXPECT_EQ(workflow.getEventPolicy("InputInfoSource." + event), EventPolicy::AbortWorkflow) << event;
  }
  // The exception among the input events: without the reference transformator the run goes on.
  EXPECT_EQ(workflow.getEventPolicy("InputInfoSource.ReferenceTransformatorMissing"), EventPolicy::Continue);
  EXPECT_EQ(workflow.getEventPolicy("MsmsPelorinOutput.OutputMsmsError"), EventPolicy::AbortWorkflow);
}

TEST(TopLevelZvxWorkflow, ParameterDefinitionOfTheRealGraphHasTheTopLevelKeys) {
  TopLevelZvxWorkflow workflow(false, qarn::zvx::Ms4d);
  qarn::mavo::ParameterSet const definition = workflow.getParameterDefinition();
  EXPECT_EQ(definition.getName(), "Velquist");
  for (std::string const key : {"analysisDirectory", "recalibMode", "recalibModeParameter", "useCalibrationSegment",
                                "enableDenoising", "fillStrategy", "fillNonDeconvolutedValue", "noFeatureFinding"}) {
    // A key absent from the definition gives a null pointer, so the fatal check must come before
    // isHidden is called on it.
    auto const* parameter = definition.getParameterObject(key);
    ASSERT_NE(parameter, nullptr) << key;
    EXPECT_FALSE(parameter->isHidden()) << key;
  }
  // The definition has no such key at all, which is more than being hidden: a hidden key would
  // still return an object here.
  EXPECT_EQ(definition.getParameterObject("taskId"), nullptr);
  EXPECT_EQ(definition.getParameterValue<std::string>("InputInfoSource.calibrationState"), "off");
  EXPECT_FALSE(definition.getParameterValue<bool>("MsmsPelorinOutput.enable"));
  EXPECT_EQ(definition.getParameterValue<std::string>("MGFOutput.fillStrategy"), "topN");
  // The key fillStrategy exists twice: visible at the root, as checked in the loop above, and
  // hidden at the child. A user who sees both would not know which one counts.
  EXPECT_TRUE(definition.getParameterObject("MGFOutput.fillStrategy")->isHidden());
  EXPECT_TRUE(definition.getParameterObject("PeltaWorkflow.Ms.IsotopeClustersOutput.allParameters")->isHidden());
}

// The 3D root differs from the 4D one in its own name and in the child at index 2. The sinks
// checked here keep the positions 6, 7 and 9 that they have in the 4D graph.
TEST(TopLevelZvxWorkflow, ThreeDimensionalRootHasTheThreeDFinderAndItsSinks) {
  std::unique_ptr<TopLevelZvxWorkflow> workflow;
  std::string const log = capturedLog([&] { workflow = std::make_unique<TopLevelZvxWorkflow>(false, qarn::zvx::Ms3d); });
  EXPECT_EQ(workflow->getNodeName(), "Zorvex");
  auto const names = childNames(*workflow);
  ASSERT_EQ(names.size(), 10u);
  EXPECT_EQ(names[2], "ZvxWorkflow");
  EXPECT_EQ(names[6], "MGFOutput");
  EXPECT_EQ(names[7], "MsmsSqliteOutput");
  EXPECT_EQ(names[9], "MsmsPelorinOutput");
  EXPECT_EQ(linesOf(log, "INFO ", "TopLevelZvxWorkflow"), "Initializing 3d Feature Finder Workflow for Lcms data\n");

  // The seven events of the MS/MS source abort the run.
  for (std::string const event : {"FileDoesntExist", "FileCannotOpen", "FileCannotWriteCache", "DataCorrupt", "LineSpectraMissing",
                                  "UnsuitableData", "MsmsReaderError"}) {
    // The path has one more level than for the input source, since the event comes from a node
    // inside the sub-workflow: "ZvxWorkflow.MsmsSource.DataCorrupt", for example.
    EXPECT_EQ(workflow->getEventPolicy("ZvxWorkflow.MsmsSource." + event), EventPolicy::AbortWorkflow) << event;
  }
}

// The keys the derivation sets from the acquisition are hidden on the real 3D tree, the 3D keys
// reach their children, and both real trees have the recalibration path the top-level keys map onto.
TEST(TopLevelZvxWorkflow, ParameterDefinitionOfTheRealThreeDGraphHidesTheDerivedKeys) {
  TopLevelZvxWorkflow workflow(false, qarn::zvx::Ms3d);
  qarn::mavo::ParameterSet const definition = workflow.getParameterDefinition();
  EXPECT_EQ(definition.getName(), "Zorvex");
  for (std::string const key : {"ZvxWorkflow.numberMsmsSpectra", "ZvxWorkflow.RepeatClusters.N", "ZvxWorkflow.RepeatInputData.N",
                                "ZvxWorkflow.MsmsSource.filename", "ZvxWorkflow.MSMSDeisotoping.instrumentType",
                                "ZvxWorkflow.Ms.ClusterDeisotoping.polarity", "ZvxWorkflow.Ms.IsotopeClustersOutput.allParameters",
                                "InputInfoSource.filename"}) {
    // Hidden keys remain in the tree and can be looked up by their full path; a null pointer here
    // means that a node or key was renamed or dropped.
    auto const* parameter = definition.getParameterObject(key);
    ASSERT_NE(parameter, nullptr) << key;
    EXPECT_TRUE(parameter->isHidden()) << key;
  }
  // The 3D keys are the user's; the child keys they set are not.
  EXPECT_FALSE(definition.getParameterObject("ZvxWorkflow.chargeMax")->isHidden());
  // The same key name at two levels: chargeMax of the sub-workflow is offered to the user,
  // chargeMax of its MSMSDeisotoping child is not.
  EXPECT_TRUE(definition.getParameterObject("ZvxWorkflow.MSMSDeisotoping.chargeMax")->isHidden());
  EXPECT_EQ(definition.getParameterValue<double>("ZvxWorkflow.Ms.Clustering.mzTolerance"), 0.009);
  // The name of the sub-workflow depends on the target, so it is taken from childName; the rest of
  // the path must be the same in both trees.
  for (auto const target : {qarn::zvx::Ms3d, qarn::zvx::Ms4d}) {
    TopLevelZvxWorkflow root(false, target);
    qarn::mavo::ParameterSet const tree = root.getParameterDefinition();
    EXPECT_NE(tree.findParameterSet(qarn::zvx::TopLevelParameters::childName(target) + ".Ms.Calibration.DecideCalibrationPath"),
              nullptr);
  }
}

TEST(TopLevelZvxWorkflow, ContinuedOutputFailureEventsAreReportedAsFailedOutputs) {
  TopLevelZvxWorkflow workflow(false, qarn::zvx::Ms4d);
  // Builds an event as a child would send it: the path is relative to the sender, and the flag
  // tells whether the event aborts the run.
  auto event = [](std::string const& path, bool abort) {
    qarn::mavo::CoreEvent e(path, "disk full [/data/run.d/run.d.features]");
    e.setAbortFlag(abort);
    return e;
  };
  // Outside a run the event queue is closed: the event is noted, then its recording fails.
  auto send = [&workflow](qarn::mavo::CoreEvent e, std::string const& sender) {
    EXPECT_THROW(workflow.handleProcessingEvent(std::move(e), sender), std::runtime_error);
  };
  // Of these two continued events only the writer error ends up in the list. An event that merely
  // lets the run continue is not yet a failed output.
  send(event("Ms.IsotopeClustersOutput.FeatureWriterError", false), "PeltaWorkflow");
  send(event("Ms.ReadTimsData.MassAcquisitionRangeVaries", false), "PeltaWorkflow");
  // An aborting event fails the run on its own; it is not counted twice.
  send(event("OutputMsmsError", true), "MsmsPelorinOutput");
  // An entry is the sender, a dot, the event path and the message in parentheses. ElementsAre also
  // fixes the count at one, so the other two events must have left no trace.
  EXPECT_THAT(workflow.getFailedOutputs(),
              ElementsAre("PeltaWorkflow.Ms.IsotopeClustersOutput.FeatureWriterError (disk full [/data/run.d/run.d.features])"));
}

// Concluding must work on a workflow that was never started, with either argument and twice in a
// row, and must leave the progress at 0.
TEST(TopLevelZvxWorkflow, ConcludingARunWithoutCompoundsTouchesNoFile) {
  TopLevelZvxWorkflow workflow(false, qarn::zvx::Ms4d);
  workflow.concludeRun(true);
  workflow.concludeRun(false);
  EXPECT_DOUBLE_EQ(workflow.getProgress(), 0.0);
}

/// The definition with the analysis directory and every other required key given its default.
qarn::mavo::ParameterSet runParameters(TopLevelZvxWorkflow const& workflow, std::string const& directory) {
  qarn::mavo::ParameterSet parameters = workflow.getParameterDefinition();
  for (auto const& key : parameters.getKeys()) {
    auto const* parameter = parameters.getParameterObject(key);
    // A required key that is not set gets its own default written back, which turns the default
    // into a set value. Keys that are already set keep their values.
    if (parameter->isRequired() && !parameter->isSet()) parameters.setParameterValue(key, boost::any(parameter->getValue()));
  }
  // Comes after the loop, so that the real directory replaces whatever default the loop may have
  // stored under this key.
  parameters.setParameterValue("analysisDirectory", directory);
  return parameters;
}

TEST(TopLevelZvxWorkflow, RunInProcessCompletesAndAnUnjoinedRunCanBeDestroyed) {
  // Declared before the workflows and therefore destroyed after them: the directory outlives every
  // node that reads or writes in it.
  qarn::test_support::TempDir temp("zvx-root");
  auto const generated = tdfsynth::generate(tdfsynth::Options{}, temp.path().string() + "/run.d");
  {
    // The block ends the workflow's life before the check for the MGF file below.
    TopLevelZvxWorkflow workflow(false, qarn::zvx::Ms4d);
    workflow.setParameters(runParameters(workflow, generated.dDirectory.string()));
    workflow.startExecution();
    // Waits for the end of the run and passes on its exception, so a failed run shows up here with
    // its cause and not as a missing file later.
    workflow.joinAndMaybeRethrow();
    EXPECT_FALSE(workflow.wasAborted());
    // The input source (0.05) and the sub-workflow (0.9) finished: a completed command-line run
    // reaches its maximum, 0.95.
    EXPECT_DOUBLE_EQ(workflow.getProgress(), 0.95);
    workflow.concludeRun(true);
    EXPECT_TRUE(workflow.getFailedOutputs().empty());
    // Empties the event queue; the loop ends at the first pop that yields nothing.
    while (workflow.tryPopEventQueue()) {
    }
  }
  EXPECT_TRUE(std::filesystem::exists(generated.dDirectory / "run.mgf"));
  // Destroyed while running: cancelled, waited for, and its MGF discarded.
  std::filesystem::remove(generated.dDirectory / "run.mgf");
  {
    // The first run's MGF was removed just before, so a file found after this block could only
    // come from this second, unjoined run.
    TopLevelZvxWorkflow workflow(false, qarn::zvx::Ms4d);
    workflow.setParameters(runParameters(workflow, generated.dDirectory.string()));
    workflow.startExecution();
  }
  EXPECT_FALSE(std::filesystem::exists(generated.dDirectory / "run.mgf"));
}

}  // namespace
}  // namespace zvx_workflow_test
