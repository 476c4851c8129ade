// The top-level workflow in result-service mode: its twelve children, the policies and the task
// id of the result-service sinks, a run with a recording service (every sink fed once per
// acquisition or compound, every MS/MS chunk sent by the end of the run), and a run without a
// service, which fails at the first sink that needs one.
#include <zorvex/workflow/top_level_zvx_workflow.hpp>

#include <zorvex_testing/recording_result_service.hpp>

#include <mavo/nodes/event_policy.hpp>
#include <parameters/parameter_set.hpp>
#include <qarn/test_support/sqlite_query.hpp>
#include <qarn/test_support/temp_dir.hpp>

#include <qdxsynth/generator.hpp>
#include <qdxsynth/options.hpp>
#include <tdfsynth/generator.hpp>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace zvx_workflow_test {
namespace {

using qarn::mavo::EventPolicy;
using qarn::zvx::TopLevelZvxWorkflow;
using testing::ElementsAre;
using testing::HasSubstr;
using zorvex_testing::RecordingResultService;
using zorvex_testing::ScopedResultService;

std::vector<std::string> childNames(qarn::mavo::Workflow const& workflow) {
  std::vector<std::string> names;
  for (auto const* child : workflow.getChildNodes()) names.push_back(child->getNodeName());
  return names;
}

using qarn::zvx::TargetMsData;
constexpr TargetMsData kTargets[] = {qarn::zvx::Ms4d, qarn::zvx::Ms3d};

std::string finderName(TargetMsData target) { return target == qarn::zvx::Ms3d ? "ZvxWorkflow" : "PeltaWorkflow"; }

TEST(ResultServiceMode, RootHasThirteenChildrenAndTheSinksAbortOnTheirEvents) {
  for (TargetMsData const target : kTargets) {
    SCOPED_TRACE(finderName(target));
    TopLevelZvxWorkflow workflow(true, target);
    auto const names = childNames(workflow);
    ASSERT_EQ(names.size(), 13u);
    EXPECT_EQ(names[2], finderName(target));
    EXPECT_EQ(names[9], "MsmsPelorinOutput");
    EXPECT_EQ(names[10], "AnnouncePelorinOutput");
    EXPECT_EQ(names[11], "CalibrationPelorinOutput");
    EXPECT_EQ(names[12], "FeaturesPelorinOutput");
    for (std::string const event : {"MsmsPelorinOutput.OutputMsmsError", "AnnouncePelorinOutput.AnnounceResultError",
                                    "CalibrationPelorinOutput.CalibrationResultError", "FeaturesPelorinOutput.OutputFeaturesError"}) {
      EXPECT_EQ(workflow.getEventPolicy(event), EventPolicy::AbortWorkflow) << event;
    }
    qarn::mavo::ParameterSet const definition = workflow.getParameterDefinition();
    ASSERT_NE(definition.getParameterObject("taskId"), nullptr);
    EXPECT_TRUE(definition.getParameterObject("taskId")->isRequired());
    EXPECT_TRUE(definition.getParameterValue<bool>("MsmsPelorinOutput.enable"));
    for (std::string const sink : {"FeaturesPelorinOutput", "AnnouncePelorinOutput", "CalibrationPelorinOutput", "MsmsPelorinOutput"}) {
      EXPECT_TRUE(definition.getParameterObject(sink + ".taskId")->isHidden()) << sink;
    }
  }
}

/// The generated acquisition "run.d" of the finder: a frame store or an older-format one.
std::filesystem::path generateFor(TargetMsData target, std::string const& folder) {
  if (target == qarn::zvx::Ms3d) {
    qdxsynth::Options options;
    options.threads = 1;
    return qdxsynth::generate(options, folder + "/run.d").dDirectory;
  }
  return tdfsynth::generate(tdfsynth::Options{}, folder + "/run.d").dDirectory;
}

/// A generated acquisition and a result-service workflow with the task id set, the MS/MS rows
/// of the ".features" file enabled (they count the compounds) and MS/MS chunks of `chunkSize`.
struct ResultServiceRun {
  qarn::test_support::TempDir temp{"zvx-result-service"};
  TargetMsData target;
  std::filesystem::path directory = generateFor(target, temp.path().string());
  std::filesystem::path features = directory / "run.d.features";
  std::filesystem::path mgf = directory / "run.mgf";
  TopLevelZvxWorkflow workflow{true, target};

  ResultServiceRun(int chunkSize, TargetMsData finder) : target(finder) {
    qarn::mavo::ParameterSet parameters = workflow.getParameterDefinition();
    // Required keys the command line would leave at their defaults.
    for (auto const& key : parameters.getKeys()) {
      auto const* parameter = parameters.getParameterObject(key);
      if (parameter->isRequired() && !parameter->isSet() && key != "taskId")
        parameters.setParameterValue(key, boost::any(parameter->getValue()));
    }
    parameters.setParameterValue("analysisDirectory", directory.string());
    parameters.setParameterValue("taskId", std::string("job-\xE2\x82\xAC" "7"));  // "job-€7"
    parameters.setParameterValue("MsmsPelorinOutput.chunkSize", chunkSize);
    parameters.setParameterValue("MsmsSqliteOutput.enable", true);
    parameters.setParameterValue(finderName(target) + ".Ms.IsotopeClustersOutput.enable", true);
    workflow.setParameters(parameters);
  }

  /// Runs and joins; returns the events' paths and texts.
  std::vector<std::string> execute() {
    workflow.startExecution();
    workflow.joinAndMaybeRethrow();
    std::vector<std::string> events;
    while (auto event = workflow.tryPopEventQueue()) events.push_back(event->getPathName() + ": " + event->getInfo());
    return events;
  }
};

TEST(ResultServiceMode, RunWithAServiceFeedsEverySinkAndSendsEveryChunkByTheEnd) {
  for (TargetMsData const target : kTargets) {
    SCOPED_TRACE(finderName(target));
    auto service = std::make_shared<RecordingResultService>();
    ScopedResultService const installed(service);
    ResultServiceRun run(3, target);
    EXPECT_EQ(run.workflow.getTaskId(), (std::wstring{L'j', L'o', L'b', L'-', 0x20AC, L'7'}));
    std::vector<std::string> const events = run.execute();
    ASSERT_FALSE(run.workflow.wasAborted()) << testing::PrintToString(events);
    std::size_t const sentDuringRun = service->msnChunks().size();
    run.workflow.concludeRun(true);

    for (auto const& call : service->calls()) EXPECT_EQ(call.taskId, run.workflow.getTaskId()) << call.operation;
    auto const operations = service->operations();
    ASSERT_FALSE(operations.empty());
    // The announcement and the calibration result come from branches that run side by side, so
    // either may reach the service first; each comes exactly once.
    EXPECT_EQ(std::count(operations.begin(), operations.end(), "announceResult"), 1);
    EXPECT_EQ(std::count(operations.begin(), operations.end(), "addCalibrationResult"), 1);
    EXPECT_EQ(std::count(operations.begin(), operations.end(), "addLcmsAssignments"), 1);
    auto const assignments = std::find(operations.begin(), operations.end(), "addLcmsAssignments");
    auto const firstChunk = std::find(operations.begin(), operations.end(), "addFeaturesChunk");
    EXPECT_LT(assignments, firstChunk) << "the assignments go before the first feature chunk";

    // Every feature of the ".features" file went out once, in chunks numbered from 1.
    double const featureCount = qarn::test_support::queryNumber(run.features.string(), "SELECT count(*) FROM LcTimsMsFeature");
    ASSERT_GT(featureCount, 0.0);
    std::size_t sentFeatures = 0;
    auto const featureChunks = service->featureChunks();
    for (std::size_t k = 0; k < featureChunks.size(); ++k) {
      EXPECT_EQ(featureChunks[k].chunkNumber, static_cast<int>(k + 1));
      sentFeatures += featureChunks[k].features.size();
    }
    EXPECT_EQ(static_cast<double>(sentFeatures), featureCount);

    // One spectrum per compound (one MS/MS peak list each in the ".features" file), all sent once
    // the run is concluded, in chunks of three numbered from 1.
    double const compounds = qarn::test_support::queryNumber(run.features.string(), "SELECT count(*) FROM MsmsPeaklist");
    ASSERT_GT(compounds, 0.0);
    auto const msnChunks = service->msnChunks();
    std::set<int> spectra;
    std::size_t sentSpectra = 0;
    for (std::size_t k = 0; k < msnChunks.size(); ++k) {
      EXPECT_EQ(msnChunks[k].chunkNumber, static_cast<int>(k + 1));
      EXPECT_LE(msnChunks[k].spectra.size(), 3u);
      for (auto const& spectrum : msnChunks[k].spectra) spectra.insert(*spectrum.spectrumNumber);
      sentSpectra += msnChunks[k].spectra.size();
    }
    EXPECT_EQ(static_cast<double>(sentSpectra), compounds);
    EXPECT_EQ(spectra.size(), sentSpectra) << "no spectrum sent twice";
    std::size_t const partial = static_cast<std::size_t>(compounds) % 3;
    EXPECT_EQ(msnChunks.size(), sentDuringRun + (partial > 0 ? 1 : 0)) << "the partial chunk goes out in the completion step";
    EXPECT_TRUE(std::filesystem::exists(run.mgf));
  }
}

TEST(ResultServiceMode, RunWithoutAServiceFailsAtTheFirstSinkThatNeedsOneAndKeepsNoOutput) {
  for (TargetMsData const target : kTargets) {
    SCOPED_TRACE(finderName(target));
    ScopedResultService const none(nullptr);
    ResultServiceRun run(3, target);
    std::vector<std::string> const events = run.execute();
    EXPECT_TRUE(run.workflow.wasAborted()) << "the program then exits with status 1";
    run.workflow.concludeRun(false);
    ASSERT_FALSE(events.empty());
    EXPECT_THAT(events.front(), HasSubstr("No result service is available"));
    EXPECT_THAT(events.front(), testing::AnyOf(HasSubstr("AnnounceResultError"), HasSubstr("CalibrationResultError"),
                                               HasSubstr("OutputFeaturesError"), HasSubstr("OutputMsmsError")));
    EXPECT_FALSE(std::filesystem::exists(run.mgf));
    EXPECT_FALSE(std::filesystem::exists(run.features));
  }
}

TEST(ResultServiceMode, AFailingLastChunkFailsTheCompletionStepAndDiscardsTheFiles) {
  auto service = std::make_shared<RecordingResultService>();
  ScopedResultService const installed(service);
  // A chunk size larger than any run: the only MS/MS chunk is the last one.
  ResultServiceRun run(1000000, qarn::zvx::Ms4d);
  run.execute();
  ASSERT_FALSE(run.workflow.wasAborted());
  ASSERT_TRUE(service->msnChunks().empty());
  service->failAt("addMsNChunk", 1, "the service refused the chunk");
  try {
    run.workflow.concludeRun(true);
    ADD_FAILURE() << "the completion step did not fail";
  } catch (std::runtime_error const& e) {
    EXPECT_THAT(e.what(), HasSubstr("the service refused the chunk"));
  }
  EXPECT_FALSE(std::filesystem::exists(run.mgf));
  EXPECT_FALSE(std::filesystem::exists(run.features));
}

}  // namespace
}  // namespace zvx_workflow_test
