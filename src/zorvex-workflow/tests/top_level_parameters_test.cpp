#include "stand_in_tree.hpp"

#include <zorvex/workflow/top_level_parameters.hpp>

#include <parameters/parameter_exception.hpp>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zvx_workflow_test {
namespace {

using qarn::zvx::Ms3d;
using qarn::zvx::Ms4d;
using qarn::zvx::TargetMsData;
using qarn::zvx::TopLevelParameters;
using testing::HasSubstr;

// The child keys must exist before the declaration, because mapping onto an absent key throws. The
// tree is new on every call, so values set by one case do not reach the next.
ParameterSet declared(TargetMsData target, bool resultServiceMode) {
  ParameterSet tree = makeStandInTree(target, resultServiceMode);
  TopLevelParameters::declare(tree, target, resultServiceMode);
  return tree;
}

// A missing key is recorded as a failure and then read as not hidden, which avoids a null
// dereference. Without that record, an EXPECT_FALSE on a misspelled key would pass unnoticed.
bool hidden(ParameterSet const& tree, std::string const& key) {
  auto const* parameter = tree.getParameterObject(key);
  if (parameter == nullptr) ADD_FAILURE() << "no key " << key;
  return parameter != nullptr && parameter->isHidden();
}

std::string childOf(TargetMsData target) { return target == Ms3d ? "ZvxWorkflow" : "PeltaWorkflow"; }

TEST(TopLevelParameters, DefaultsReachTheNodeKeysWhichAreHidden) {
  for (TargetMsData target : {Ms3d, Ms4d}) {
    for (bool resultService : {false, true}) {
      SCOPED_TRACE(std::to_string(target) + (resultService ? " result service" : " command line"));
      ParameterSet tree = declared(target, resultService);
      std::string const router = childOf(target) + ".Ms.Calibration.DecideCalibrationPath.enableRecalibration";
      std::string const denoising =
          target == Ms3d ? "ZvxWorkflow.Ms.ReadMsData.enableDenoising" : "PeltaWorkflow.Ms.ReadTimsData.enableDenoising";
      EXPECT_EQ(tree.getParameterValue<std::string>("InputInfoSource.calibrationState"), "off");
      // State "off" together with an enabled router is the "doRecalibration" row of the mode table
      // in the next test, so this pair pins the effect of the default mode.
      EXPECT_TRUE(tree.getParameterValue<bool>(router));
      EXPECT_TRUE(tree.getParameterValue<bool>(denoising));
      for (std::string const sink : {"MGFOutput", "MsmsSqliteOutput"}) {
        EXPECT_EQ(tree.getParameterValue<std::string>(sink + ".fillStrategy"), "topN");
        EXPECT_EQ(tree.getParameterValue<double>(sink + ".fillNonDeconvolutedValue"), 150.0);
        EXPECT_TRUE(hidden(tree, sink + ".fillStrategy"));
        EXPECT_TRUE(hidden(tree, sink + ".fillNonDeconvolutedValue"));
      }
      // The enable key follows the mode alone and is hidden in both, so the user does not see a
      // switch for this sink.
      EXPECT_EQ(tree.getParameterValue<bool>("MsmsPelorinOutput.enable"), resultService);
      EXPECT_TRUE(hidden(tree, "MsmsPelorinOutput.enable"));
      // The sink's own keys that the top level does not touch keep their visibility.
      EXPECT_FALSE(hidden(tree, "MsmsPelorinOutput.chunkSize"));
      // The sink's own fill strategy is hidden only when the top-level one is mapped onto it; in
      // command-line mode it keeps its own value and stays visible.
      EXPECT_EQ(hidden(tree, "MsmsPelorinOutput.fillStrategy"), resultService);
      EXPECT_EQ(tree.getParameterObject("taskId") != nullptr, resultService);
      // Hidden in both modes, although a top-level "taskId" exists only with the service.
      EXPECT_TRUE(hidden(tree, "MsmsPelorinOutput.taskId"));
      for (std::string const& key : std::vector<std::string>{"InputInfoSource.filename", "InputInfoSource.dataFormat",
                                    "InputInfoSource.calibrationState", "InputInfoSource.calibrationStateParameter", router,
                                    denoising, childOf(target) + ".Ms.ClusterDeisotoping.polarity",
                                    childOf(target) + ".Ms.IsotopeClustersOutput.allParameters"}) {
        EXPECT_TRUE(hidden(tree, key)) << key;
      }
      // Only the 3D finder hides its MS/MS keys; the 4D instrument type stays as its node declares it.
      if (target == Ms3d) {
        for (std::string const key :
             {"ZvxWorkflow.MSMSDeisotoping.instrumentType", "ZvxWorkflow.MsmsSource.filename", "ZvxWorkflow.numberMsmsSpectra"}) {
          EXPECT_TRUE(hidden(tree, key)) << key;
        }
      } else {
        // Visible, but derived from the acquisition: not required of the user.
        EXPECT_FALSE(hidden(tree, "PeltaWorkflow.Msms.MSMSDeisotoping.instrumentType"));
        EXPECT_FALSE(tree.getParameterObject("PeltaWorkflow.Msms.MSMSDeisotoping.instrumentType")->isRequired());
      }
      for (std::string const key : {"analysisDirectory", "recalibMode", "recalibModeParameter", "useCalibrationSegment",
                                    "enableDenoising", "fillStrategy", "fillNonDeconvolutedValue", "noFeatureFinding",
                                    "progressInterval"}) {
        EXPECT_FALSE(hidden(tree, key)) << key;
      }
      // Required sources are not pushed: the directory is unset until given.
      EXPECT_FALSE(tree.isParameterSet("analysisDirectory"));
      EXPECT_TRUE(tree.getParameterObject("analysisDirectory")->isRequired());
    }
  }
}

TEST(TopLevelParameters, RecalibrationModeChoosesTheCalibrationStateAndTheRecalibrationPath) {
  struct Case {
    std::string mode;
    std::string calibrationState;
    bool recalibrate;
  };
  // Both "doRecalibration" and "off" give the state "off" and differ only in the router flag. The
  // other modes pass their name on as the state and switch the router off: "last" gives "last" and
  // false.
  std::vector<Case> const cases = {
      {"doRecalibration", "off", true}, {"off", "off", false}, {"first", "first", false},
      {"last", "last", false},          {"uuid", "uuid", false},
  };
  for (TargetMsData target : {Ms3d, Ms4d}) {
    for (auto const& c : cases) {
      ParameterSet tree = declared(target, false);
      tree.setParameterValue("recalibMode", c.mode);
      tree.setParameterValue("recalibModeParameter", std::string("abc"));
      EXPECT_EQ(tree.getParameterValue<std::string>("InputInfoSource.calibrationState"), c.calibrationState) << c.mode;
      EXPECT_EQ(tree.getParameterValue<std::string>("InputInfoSource.calibrationStateParameter"), "abc") << c.mode;
      EXPECT_EQ(tree.getParameterValue<bool>(childOf(target) + ".Ms.Calibration.DecideCalibrationPath.enableRecalibration"),
                c.recalibrate)
          << c.mode;
    }
  }
  ParameterSet tree = declared(Ms4d, false);
  EXPECT_THROW(tree.setParameterValue("recalibMode", std::string("sometimes")), qarn::mavo::ParameterException);
  // A refused mode must not reach the mapped key: the state still reads "off" from the default,
  // not "sometimes".
  EXPECT_EQ(tree.getParameterValue<std::string>("InputInfoSource.calibrationState"), "off");
}

TEST(TopLevelParameters, TopLevelValuesFollowIntoEveryMappedSink) {
  for (bool resultService : {false, true}) {
    ParameterSet tree = declared(Ms4d, resultService);
    // These values differ from the defaults "topN", 150.0 and true, so the checks below can pass
    // only if the new values were really pushed down after the declaration.
    tree.setParameterValue("fillStrategy", std::string("threshold"));
    tree.setParameterValue("fillNonDeconvolutedValue", 0.05);
    tree.setParameterValue("enableDenoising", false);
    for (std::string const sink : {"MGFOutput", "MsmsSqliteOutput"}) {
      EXPECT_EQ(tree.getParameterValue<std::string>(sink + ".fillStrategy"), "threshold");
      EXPECT_EQ(tree.getParameterValue<double>(sink + ".fillNonDeconvolutedValue"), 0.05);
    }
    // The result-service sink follows only in its own mode.
    EXPECT_EQ(tree.getParameterValue<std::string>("MsmsPelorinOutput.fillStrategy"), resultService ? "threshold" : "topN");
    EXPECT_FALSE(tree.getParameterValue<bool>("PeltaWorkflow.Ms.ReadTimsData.enableDenoising"));
    if (resultService) {
      // One task id set at the top must arrive at all four service sinks. This runs only with the
      // service because the key does not exist otherwise.
      tree.setParameterValue("taskId", std::string("task-7"));
      for (std::string const sink :
           {"FeaturesPelorinOutput", "AnnouncePelorinOutput", "CalibrationPelorinOutput", "MsmsPelorinOutput"}) {
        EXPECT_EQ(tree.getParameterValue<std::string>(sink + ".taskId"), "task-7") << sink;
      }
    }
  }
}

/// What the derivation sets before the check of required parameters.
void setDerivedInputKeys(ParameterSet& tree) {
  // The two InputInfoSource keys are hidden, yet they can still be set by their full path; hiding
  // does not lock a key.
  tree.setParameterValue("analysisDirectory", std::string("/d"));
  tree.setParameterValue("InputInfoSource.filename", std::string("/d/analysis.tdf"));
  tree.setParameterValue("InputInfoSource.dataFormat", std::string("tdf"));
}

TEST(TopLevelParameters, RequiredTaskIdIsMissingUntilGivenInResultServiceMode) {
  ParameterSet tree = declared(Ms4d, true);
  setDerivedInputKeys(tree);
  EXPECT_THROW(tree.sanityCheck(ParameterSet::Policy::Throw), std::invalid_argument);
  tree.setParameterValue("taskId", std::string("t"));
  // The same tree passes once the task id is given, which shows that the task id was the only
  // required value missing in the check above.
  EXPECT_TRUE(tree.sanityCheck(ParameterSet::Policy::Throw));
  // In command-line mode the sink's required keys are set by the top level.
  ParameterSet commandLine = declared(Ms4d, false);
  setDerivedInputKeys(commandLine);
  // No task id is given here, and the check must still pass. A sink key left required and unset in
  // this mode would make each command-line run demand a value the user cannot see.
  EXPECT_TRUE(commandLine.sanityCheck(ParameterSet::Policy::Throw));
}

TEST(TopLevelParameters, AMissingChildKeyNamesTheKey) {
  struct Case {
    std::string removedChild;
    std::string message;
  };
  // A tree without the sink's definition: the first mapping onto it fails.
  std::vector<Case> const cases = {
      {"MGFOutput", "Can't find 'to' key 'MGFOutput.fillStrategy' in ParameterSet::mapParameter."},
      {"InputInfoSource", "Can't find 'to' key 'InputInfoSource.calibrationState' in ParameterSet::mapParameter."},
  };
  for (auto const& c : cases) {
    ParameterSet full = makeStandInTree(Ms4d, false);
    // The tree is rebuilt from its flat keys with one child left out. Required flags are not
    // copied, which does not matter here because the test ends at the declaration.
    StandInBuilder builder;
    for (auto const& key : full.getKeys()) {
      // The trailing dot limits the match to keys inside that child set, and the search position 0
      // limits it to the start of the key.
      if (key.rfind(c.removedChild + ".", 0) == 0) continue;
      builder.declare(key, full.getParameterObject(key)->getValue());
    }
    ParameterSet tree = builder.build("Velquist");
    try {
      TopLevelParameters::declare(tree, Ms4d, false);
      ADD_FAILURE() << "no failure without " << c.removedChild;
    } catch (std::exception const& e) {
      // The text names the first target key that is missing, so it also depends on the order of
      // the mappings: "MGFOutput.fillStrategy" must be mapped before
      // "MGFOutput.fillNonDeconvolutedValue". Reordering the declarations can change the key
      // reported and fail this check.
      EXPECT_THAT(e.what(), HasSubstr(c.message));
    }
  }
}

}  // namespace
}  // namespace zvx_workflow_test
