/*
 * Checks how the dependent parameters of a run are derived from an acquisition and written into a
 * workflow's parameter tree, for both the 3D and the 4D finder. Tests of derive start from the
 * directory named in the tree and touch real files, while tests of apply pass a ready description,
 * so they need no data on disk. A test builds a fresh tree, sets the user's choices and then runs
 * the derivation, in that order, because the derivation reads those choices from the tree. Results
 * are read back through parameter values, the feature writer's record, the calls collected by the
 * recording hooks and the captured log.
 */
#include "stand_in_tree.hpp"

#include <zorvex/workflow/dependent_parameters.hpp>
#include <zorvex/workflow/top_level_parameters.hpp>

#include <mavo/nodes/processing_event.hpp>
#include <qarn/test_support/log_capture.hpp>
#include <qarn/test_support/temp_dir.hpp>

#include <tdfsynth/generator.hpp>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace zvx_workflow_test {
namespace {

using qarn::io::mavo::MsInputInfo;
using qarn::mavo::ProcessingEvent;
using qarn::test_support::capturedLog;
using qarn::test_support::linesOf;
using qarn::test_support::TempDir;
using qarn::test_support::writeFile;
using qarn::zvx::DependentParameters;
using qarn::zvx::Ms3d;
using qarn::zvx::Ms4d;
using qarn::zvx::TargetMsData;
using qarn::zvx::TopLevelParameters;
using testing::ElementsAre;
using testing::HasSubstr;
using testing::IsEmpty;
using testing::StartsWith;

// Log assertions filter by this logger name together with a level. The level strings are five
// characters wide, so "INFO " and "WARN " carry a trailing space that "DEBUG" does not need.
constexpr char const* derivationLogger = "qarn.zvx.TopLevelZvxWorkflow.determineDependentParameters";

/// Records what the derivation asks of the sub-workflows.
struct RecordingHooks final : DependentParameters::IWorkflowHooks {
  // Counted rather than flagged, so a test can tell one call from two.
  int noRecalibrationCalls = 0;
  // Pairs of MS spectra and precursors in call order. Keeping each call lets ElementsAre prove
  // that the numbers were passed exactly once, and IsEmpty that they were not passed at all.
  std::vector<std::pair<std::uint64_t, std::uint64_t>> frameNumbers;
  void noRecalibration() override { ++noRecalibrationCalls; }
  void setFrameNumbers(std::uint64_t ms, std::uint64_t precursors) override { frameNumbers.emplace_back(ms, precursors); }
  void acquisitionDescribed(MsInputInfo const& info) override { described.push_back(info.analysisName); }
  std::vector<std::string> described;
};

/// The declared stand-in tree, with the 4D lock mass mapped into "Ms" as the real workflow
/// maps it, so that the feature writer's record shows the lock mass in use.
ParameterSet declaredTree(TargetMsData target) {
  // The child name differs between the 3D and the 4D target, so keys below it are built from this
  // string and not written out.
  std::string const child = TopLevelParameters::childName(target);
  ParameterSet tree = makeStandInTree(target, false, {{child + ".Ms.Calibration.ReadCalibrants.lockMass", 622.0}});
  tree.findParameterSet(child)->mapParameter("lockMass", "Ms.Calibration.ReadCalibrants.lockMass");
  TopLevelParameters::declare(tree, target, false);
  return tree;
}

// Returns the parameter record held by the feature writer. Its keys are relative to the child's
// "Ms." level, for example "Calibration.ReadCalibrants.lockMass", and its values are text, so a
// lock mass of 622.0 is compared as "622.000000". Reading a key with at() throws if it is missing,
// which fails the test instead of comparing an empty string.
std::map<std::string, std::string> recordOf(ParameterSet const& tree, TargetMsData target) {
  return tree.getParameterValue<std::map<std::string, std::string>>(TopLevelParameters::childName(target) +
                                                                    ".Ms.IsotopeClustersOutput.allParameters");
}

// A description made by hand, whose three counts differ (40, 80, 25) so that mixing them up shows
// in the expectations. The first segment is no calibration segment and the next two are, which
// separates "first segment" from "first calibration segment" and from "last segment".
MsInputInfo describedAcquisition() {
  MsInputInfo info;
  info.polarity = "negative";
  info.instrumentType = "oTOF";
  info.numberMsSpectra = 40;
  info.numberMsmsSpectra = 80;
  info.numberPrecursors = 25;
  info.segments = {{1, 0.5, 3.0, false}, {2, 3.1, 4.0, true}, {3, 4.1, 9.0, true}};
  return info;
}

// Skips the search for files: the path is plain text and nothing has to exist there. The same tdf
// path and format are passed for Ms3d as well, a pairing that derive refuses in the directory test
// but apply accepts.
void applyTo(ParameterSet& tree, TargetMsData target, MsInputInfo const& info, RecordingHooks& hooks) {
  DependentParameters::apply(tree, target, info, "/data/run.d/analysis.tdf", "tdf", hooks);
}

// --- Failures before any node runs --------------------------------------------------------

TEST(DependentParameters, DirectoriesTheFinderCannotReadFailBeforeAnythingIsSet) {
  // One row per directory state. The finder choice matters as much as the files: analysis.tdf
  // alone fails here for Ms3d, while analysis.qdx alone fails for Ms4d, each with a hint naming
  // the other finder.
  struct Case {
    std::string name;
    std::vector<std::string> files;  // created inside the directory ("" = no directory at all)
    TargetMsData target;
    std::string event;
    std::string message;  // beginning of the event's information, after the directory is put in
  };
  // Shared by the empty directory and the one holding just analysis.tsf, since both count as
  // having no supported file.
  std::string const notFound = "Supported file formats are: [analysis.qdx, analysis.tdf], not found in: ";
  std::vector<Case> const cases = {
      {"missing directory", {""}, Ms4d, "FileDoesntExist", "Input directory DIR does not exist, cannot be accessed or is not a directory. Reason: The supplied path DIR does not exist!"},
      {"no analysis file", {}, Ms4d, "FileFormatNotSupported", notFound + "DIR"},
      {"spectra store only", {"analysis.tsf"}, Ms4d, "FileFormatNotSupported", notFound + "DIR"},
      {"older format for the 4D finder", {"analysis.qdx"}, Ms4d, "FileFormatNotSupported",
       "'DIR' holds an older-format 3D acquisition (analysis.qdx), which the 4D finder cannot read: use --ff 3d"},
      {"frame store for the 3D finder", {"analysis.tdf"}, Ms3d, "FileFormatNotSupported",
       "'DIR' holds a 4D frame store (analysis.tdf), which the 3D finder cannot read: use --ff 4d"},
      {"both formats", {"analysis.tdf", "analysis.qdx"}, Ms4d, "FileDoesntExist",
       "Input directory DIR does not exist, cannot be accessed or is not a directory. Reason: Detected multiple analysis formats in DIR"},
  };
  for (auto const& c : cases) {
    TempDir temp("zvx-derive");
    std::string directory = temp.file("run.d");
    // An empty list still creates the directory, which gives the "no analysis file" case. Only a
    // first entry of "" skips creation, so that the path does not exist. Testing empty() first
    // also keeps front() from being called on an empty vector.
    if (c.files.empty() || !c.files.front().empty()) {
      boost::filesystem::create_directories(directory);
      // The content is a dummy "x": these cases have to fail on file names alone, before any file
      // is opened as a database.
      for (auto const& f : c.files) writeFile(directory + "/" + f, "x");
    }
    ParameterSet tree = declaredTree(c.target);
    tree.setParameterValue("analysisDirectory", directory);
    RecordingHooks hooks;
    std::string expected = c.message;
    // The placeholder can occur more than once; the missing directory message holds it twice. The
    // search restarts at the beginning after each replacement, so the loop ends only if the
    // inserted path does not itself contain "DIR".
    for (auto at = expected.find("DIR"); at != std::string::npos; at = expected.find("DIR")) expected.replace(at, 3, directory);
    try {
      DependentParameters::derive(tree, c.target, hooks);
      // Reached only when derive returns normally. It records a failure without throwing, so the
      // remaining cases still run.
      ADD_FAILURE() << c.name << ": no event";
    } catch (ProcessingEvent const& e) {
      EXPECT_EQ(e.getName(), c.event) << c.name;
      // Only the beginning is compared, which leaves room for further text after the expected
      // message.
      EXPECT_THAT(e.getInfo(), StartsWith(expected)) << c.name;
    }
    // The file name key stands for the whole tree here: if it is still unset, the failure came
    // before the derivation stored its input. The empty hooks show the same for the sub-workflows.
    EXPECT_FALSE(tree.isParameterSet("InputInfoSource.filename")) << c.name;
    EXPECT_EQ(hooks.noRecalibrationCalls, 0);
    EXPECT_THAT(hooks.frameNumbers, IsEmpty());
    EXPECT_THAT(hooks.described, IsEmpty());
  }
}

// Here the file names are acceptable, so the directory check passes and the failure has to come
// from reading the content.
TEST(DependentParameters, UnreadableFrameStoreFailsWithTheInputSourcesEventNamingTheFile) {
  TempDir temp("zvx-derive");
  std::string const directory = temp.file("run.d");
  boost::filesystem::create_directories(directory);
  // The text does not start with the header SQLite requires, so it cannot be read as a database.
  writeFile(directory + "/analysis.tdf", "this is not an SQLite database, just some text that is long enough");
  // The companion file exists, though empty, so its absence cannot be what triggers the event.
  writeFile(directory + "/analysis.tdf_bin", "");
  ParameterSet tree = declaredTree(Ms4d);
  tree.setParameterValue("analysisDirectory", directory);
  RecordingHooks hooks;
  try {
    DependentParameters::derive(tree, Ms4d, hooks);
    ADD_FAILURE() << "no event";
  } catch (ProcessingEvent const& e) {
    // Either event name passes. SQLite defers reading the file header until the first access, so a
    // bad file may show up after opening rather than while opening.
    EXPECT_THAT((std::vector<std::string>{"FileCannotOpen", "DataCorrupt"}), testing::Contains(e.getName()));
    EXPECT_THAT(e.getInfo(), HasSubstr("analysis.tdf"));
  }
  EXPECT_FALSE(tree.isParameterSet("InputInfoSource.filename"));
}

// A missing directory is no error for derive itself: it returns without an exception and without
// calling setFrameNumbers. The complaint comes later from sanityCheck, whose message has to name
// the missing key.
TEST(DependentParameters, WithoutADirectoryNothingIsDerivedAndTheRequiredCheckNamesIt) {
  ParameterSet tree = declaredTree(Ms4d);
  RecordingHooks hooks;
  DependentParameters::derive(tree, Ms4d, hooks);
  EXPECT_THAT(hooks.frameNumbers, IsEmpty());
  try {
    tree.sanityCheck(ParameterSet::Policy::Throw);
    ADD_FAILURE() << "no failure";
  } catch (std::invalid_argument const& e) {
    EXPECT_THAT(e.what(), HasSubstr("analysisDirectory"));
  }
}

// --- A generated acquisition -------------------------------------------------------------

TEST(DependentParameters, GeneratedAcquisitionSetsTheHiddenKeysAndTheCalibrationWindow) {
  TempDir temp("zvx-derive");
  tdfsynth::Options options;
  // Makes the generator write a calibration segment; the window checks below depend on it.
  options.calibrationSegment = true;
  auto const generated = tdfsynth::generate(options, temp.path().string() + "/run.d");
  std::string const directory = generated.dDirectory.string();

  ParameterSet tree = declaredTree(Ms4d);
  tree.setParameterValue("analysisDirectory", directory);
  tree.setParameterValue("useCalibrationSegment", true);
  RecordingHooks hooks;
  std::string const log = capturedLog([&] { DependentParameters::derive(tree, Ms4d, hooks); });

  // Describes the same file a second time, independently of derive, so the expectations follow the
  // generated data instead of repeating its numbers.
  MsInputInfo const info = DependentParameters::describeAcquisition(directory + "/analysis.tdf", "tdf");
  EXPECT_EQ(tree.getParameterValue<std::string>("InputInfoSource.filename"), directory + "/analysis.tdf");
  EXPECT_EQ(tree.getParameterValue<std::string>("InputInfoSource.dataFormat"), "tdf");
  EXPECT_EQ(tree.getParameterValue<std::string>("PeltaWorkflow.Ms.ClusterDeisotoping.polarity"), "positive");
  EXPECT_EQ(tree.getParameterValue<std::string>("PeltaWorkflow.Msms.MSMSDeisotoping.instrumentType"), info.instrumentType);
  // ASSERT rather than EXPECT, because front() on an empty list would be undefined behaviour; a
  // failure ends the test here.
  ASSERT_FALSE(info.segments.empty());
  EXPECT_TRUE(info.segments.front().isCalibrationSegment);
  std::string const window = "PeltaWorkflow.Ms.Calibration.MassRecalibration.Calibration.retentionTimeInSeconds";
  // Exact comparison of doubles is intended: the segment's limits are to be copied, not computed.
  EXPECT_EQ(tree.getParameterValue<double>(window + "Start"), info.segments.front().rtBegin);
  EXPECT_EQ(tree.getParameterValue<double>(window + "End"), info.segments.front().rtEnd);
  EXPECT_THAT(linesOf(log, "INFO ", derivationLogger), HasSubstr("Found calibration segment #1, setting re-calibration rt range to ["));
  // Without these two checks the next expectation could be met by a pair of zeros.
  EXPECT_GT(info.numberMsSpectra, 0u);
  EXPECT_GT(info.numberPrecursors, 0u);
  EXPECT_THAT(hooks.frameNumbers, ElementsAre(std::make_pair(info.numberMsSpectra, info.numberPrecursors)));
  EXPECT_EQ(hooks.noRecalibrationCalls, 0);
  // The result files are named after the acquisition described.
  EXPECT_THAT(hooks.described, ElementsAre("run.d"));
}

// --- Derivation from a description ------------------------------------------------------

TEST(DependentParameters, CalibrationWindowOnlyWhenRecalibratingWithoutAGivenWindow) {
  // The window is taken from a segment when three conditions hold together: the switch is on, the
  // mode is doRecalibration, and the user gave neither a start nor an end. Each row after the
  // first breaks one of them. A single given limit is enough to keep the segment out, so a user's
  // start is never paired with a segment's end.
  struct Case {
    std::string name;
    bool useSegment;
    std::string mode;
    std::optional<double> givenStart;
    std::optional<double> givenEnd;
    bool segmentExpected;
  };
  std::vector<Case> const cases = {
      {"segment requested", true, "doRecalibration", {}, {}, true},
      {"switch off", false, "doRecalibration", {}, {}, false},
      {"no recalibration", true, "off", {}, {}, false},
      {"start given", true, "doRecalibration", 1.0, {}, false},
      {"end given", true, "doRecalibration", {}, 2.0, false},
  };
  std::string const window = "PeltaWorkflow.Ms.Calibration.MassRecalibration.Calibration.retentionTimeInSeconds";
  for (auto const& c : cases) {
    ParameterSet tree = declaredTree(Ms4d);
    tree.setParameterValue("useCalibrationSegment", c.useSegment);
    tree.setParameterValue("recalibMode", c.mode);
    // Set only when given, so that in the other rows the key stays unset and the derivation can
    // tell a user's value from a default.
    if (c.givenStart) tree.setParameterValue(window + "Start", *c.givenStart);
    if (c.givenEnd) tree.setParameterValue(window + "End", *c.givenEnd);
    RecordingHooks hooks;
    std::string const log = capturedLog([&] { applyTo(tree, Ms4d, describedAcquisition(), hooks); });
    // The first calibration segment in stored order: #2, not #3.
    double const start = c.segmentExpected ? 3.1 : c.givenStart.value_or(0.0);
    // With a segment the start is 3.1. Otherwise it is the user's value, 1.0 in the "start given"
    // row, or the default 0.0 where nothing was given.
    EXPECT_EQ(tree.getParameterValue<double>(window + "Start"), start) << c.name;
    if (c.segmentExpected) {
      EXPECT_EQ(tree.getParameterValue<double>(window + "End"), 4.0) << c.name;
    }
    // The debug line is expected whenever no segment is used, even in the rows where the user's
    // switch is true. It reports the outcome after the mode and any given limits have been taken
    // into account, not the raw setting.
    EXPECT_EQ(linesOf(log, "DEBUG", derivationLogger).find("useCalibrationSegment is false.") != std::string::npos,
              !c.segmentExpected)
        << c.name;
    // The feature writer's record shows the window the run uses.
    EXPECT_EQ(recordOf(tree, Ms4d).at("Calibration.MassRecalibration.Calibration.retentionTimeInSecondsStart"),
              std::to_string(start))
        << c.name;
  }
  // The remaining case has the switch on but no segment marked for calibration. That is not an
  // error: it is logged and the start stays unset, so the whole-range default remains untouched by
  // the derivation.
  ParameterSet tree = declaredTree(Ms4d);
  tree.setParameterValue("useCalibrationSegment", true);
  MsInputInfo info = describedAcquisition();
  info.segments = {{1, 0.5, 9.0, false}};
  RecordingHooks hooks;
  std::string const log = capturedLog([&] { applyTo(tree, Ms4d, info, hooks); });
  EXPECT_THAT(linesOf(log, "INFO ", derivationLogger), HasSubstr("No calibration segment found."));
  EXPECT_FALSE(tree.isParameterSet(window + "Start"));
}

TEST(DependentParameters, RecalibrationModesOtherThanRecalibrateDropTheLockMass) {
  for (TargetMsData target : {Ms3d, Ms4d}) {
    // The loop variable is a std::string so that the comparison with "doRecalibration" below
    // compares text and not pointers.
    for (std::string const mode : {"doRecalibration", "off", "first", "last", "uuid"}) {
      ParameterSet tree = declaredTree(target);
      tree.setParameterValue("recalibMode", mode);
      RecordingHooks hooks;
      MsInputInfo const info = describedAcquisition();
      applyTo(tree, target, info, hooks);
      std::string const child = TopLevelParameters::childName(target);
      bool const recalibrate = mode == "doRecalibration";
      // Every mode but doRecalibration has the same three effects: one call to the hook,
      // enableLockMass off and a lock mass of 0.0. The modes "first", "last" and "uuid" are thus
      // treated like "off" at this point.
      EXPECT_EQ(hooks.noRecalibrationCalls, recalibrate ? 0 : 1) << mode;
      EXPECT_EQ(tree.getParameterValue<bool>(child + ".enableLockMass"), recalibrate) << mode;
      EXPECT_EQ(tree.getParameterValue<double>(child + ".lockMass"), recalibrate ? 622.0 : 0.0) << mode;
      // Taken after the mode's consequences: the record holds the lock mass the run uses.
      EXPECT_EQ(recordOf(tree, target).at("Calibration.ReadCalibrants.lockMass"), recalibrate ? "622.000000" : "0.000000")
          << mode;
      // The 4D progress weights are set in every mode, the 3D finder has none.
      if (target == Ms4d) {
        // Compared with the MS and precursor counts, so the pair is (40, 25); the 80 MS/MS spectra
        // play no part in it.
        EXPECT_THAT(hooks.frameNumbers, ElementsAre(std::make_pair(info.numberMsSpectra, info.numberPrecursors))) << mode;
      } else {
        EXPECT_THAT(hooks.frameNumbers, IsEmpty()) << mode;
      }
    }
  }
}

// Switching feature finding off is carried out by setting both ends of the retention time range to
// 0.0, so nothing downstream needs a separate switch to see the narrowed range. The limits sit
// under different keys in the two finders.
TEST(DependentParameters, NoFeatureFindingEmptiesTheReadRangeAndTheRecordShowsIt) {
  for (TargetMsData target : {Ms3d, Ms4d}) {
    ParameterSet tree = declaredTree(target);
    tree.setParameterValue("noFeatureFinding", true);
    RecordingHooks hooks;
    applyTo(tree, target, describedAcquisition(), hooks);
    std::string const low = target == Ms3d ? "MakeSubsetRanges.rtLower" : "ReadTimsData.rtMinInSeconds";
    std::string const high = target == Ms3d ? "MakeSubsetRanges.rtUpper" : "ReadTimsData.rtMaxInSeconds";
    std::string const ms = TopLevelParameters::childName(target) + ".Ms.";
    EXPECT_EQ(tree.getParameterValue<double>(ms + low), 0.0);
    EXPECT_EQ(tree.getParameterValue<double>(ms + high), 0.0);
    // The same suffixes serve as record keys, because the record is relative to the "Ms." level.
    // Zeros here show that the record was taken after the range was changed; taken earlier, it
    // would hold the old limits.
    auto const record = recordOf(tree, target);
    EXPECT_EQ(record.at(low), "0.000000");
    EXPECT_EQ(record.at(high), "0.000000");
    EXPECT_TRUE(tree.getParameterObject(ms + "IsotopeClustersOutput.allParameters")->isHidden());
  }
}

TEST(DependentParameters, AcquisitionPropertiesReachTheFinderKeys) {
  // The first three flags are input and the last three are the expected result. For "4D MS/MS rows
  // need the feature file", the input false, true, false gives true, true, false: denoising stays
  // on, the feature writer is switched on for the rows, and raw peaks are switched off because
  // nobody asked for that file. If the writer was on already, its raw peak setting is left alone.
  struct Case {
    std::string name;
    TargetMsData target;
    bool denoised;
    bool msmsSqlite;
    bool featureWriter;
    bool denoisingExpected;
    bool featureWriterExpected;
    bool rawPeaksExpected;
  };
  std::vector<Case> const cases = {
      {"4D plain", Ms4d, false, false, false, true, false, true},
      {"4D denoised during acquisition", Ms4d, true, false, false, false, false, true},
      {"4D MS/MS rows need the feature file", Ms4d, false, true, false, true, true, false},
      {"4D feature file on already", Ms4d, false, true, true, true, true, true},
      {"3D ignores the denoising flag; its MS/MS rows need the feature file too", Ms3d, true, true, false, true, true, false},
      {"3D feature file on already: raw peaks as they were", Ms3d, false, true, true, true, true, true},
  };
  for (auto const& c : cases) {
    ParameterSet tree = declaredTree(c.target);
    std::string const child = TopLevelParameters::childName(c.target);
    tree.setParameterValue("MsmsSqliteOutput.enable", c.msmsSqlite);
    tree.setParameterValue(child + ".Ms.IsotopeClustersOutput.enable", c.featureWriter);
    // The 3D key is set to true beforehand, so a false afterwards must come from the derivation.
    // The 4D rows rely on the default, which the plain row expects to be true.
    if (c.target == Ms3d) tree.setParameterValue("ZvxWorkflow.Ms.IsotopeClustersOutput.writeRawPeaks", true);
    MsInputInfo info = describedAcquisition();
    info.alreadyDenoised = c.denoised;
    RecordingHooks hooks;
    std::string const log = capturedLog([&] { applyTo(tree, c.target, info, hooks); });
    std::string const denoising = c.target == Ms3d ? "ZvxWorkflow.Ms.ReadMsData.enableDenoising"
                                                   : "PeltaWorkflow.Ms.ReadTimsData.enableDenoising";
    EXPECT_EQ(tree.getParameterValue<bool>(denoising), c.denoisingExpected) << c.name;
    // The log line and the switched-off parameter must go together: it appears for the denoised 4D
    // row and not for the 3D row, although that one carries the same flag.
    EXPECT_EQ(linesOf(log, "INFO ", derivationLogger).find("Disabled denoising because data has already been denoised.") !=
                  std::string::npos,
              !c.denoisingExpected)
        << c.name;
    EXPECT_EQ(tree.getParameterValue<bool>(child + ".Ms.IsotopeClustersOutput.enable"), c.featureWriterExpected) << c.name;
    if (c.target == Ms3d) {
      EXPECT_EQ(tree.getParameterValue<bool>("ZvxWorkflow.Ms.IsotopeClustersOutput.writeRawPeaks"), c.rawPeaksExpected) << c.name;
    } else {
      EXPECT_EQ(tree.getParameterValue<bool>("PeltaWorkflow.Ms.featureWriterWriteRawPeaks"), c.rawPeaksExpected) << c.name;
      EXPECT_EQ(tree.getParameterValue<std::string>("PeltaWorkflow.Msms.MSMSDeisotoping.instrumentType"), "oTOF");
    }
    EXPECT_EQ(tree.getParameterValue<std::string>(child + ".Ms.ClusterDeisotoping.polarity"), "negative") << c.name;
    EXPECT_EQ(tree.getParameterValue<std::string>("InputInfoSource.filename"), "/data/run.d/analysis.tdf");
  }
}

TEST(DependentParameters, ARawPeakSettingOverruledForTheMsmsRowsIsNamedInTheLog) {
  // Raw peaks are switched off whenever the writer runs solely for the MS/MS rows, but the warning
  // is reserved for a value the user set. The second row has the same outcome without a warning,
  // since overruling a default contradicts nobody.
  struct Case {
    std::string name;
    TargetMsData target;
    std::string rawPeaksKey;
    bool userSetsRawPeaks;
    bool writerOn;
    bool warningExpected;
  };
  std::vector<Case> const cases = {
      {"4D raw peaks asked, writer on only for the MS/MS rows", Ms4d, "PeltaWorkflow.Ms.featureWriterWriteRawPeaks", true, false, true},
      {"4D raw peaks left at the default", Ms4d, "PeltaWorkflow.Ms.featureWriterWriteRawPeaks", false, false, false},
      {"4D writer on: raw peaks kept", Ms4d, "PeltaWorkflow.Ms.featureWriterWriteRawPeaks", true, true, false},
      {"3D raw peaks asked, writer on only for the MS/MS rows", Ms3d, "ZvxWorkflow.Ms.IsotopeClustersOutput.writeRawPeaks", true, false, true},
  };
  for (auto const& c : cases) {
    ParameterSet tree = declaredTree(c.target);
    std::string const child = TopLevelParameters::childName(c.target);
    tree.setParameterValue("MsmsSqliteOutput.enable", true);
    if (c.writerOn) tree.setParameterValue(child + ".Ms.IsotopeClustersOutput.enable", true);
    // Setting true counts as a user's choice even where it equals the 4D default, which is what
    // separates the first row from the second.
    if (c.userSetsRawPeaks) tree.setParameterValue(c.rawPeaksKey, true);
    RecordingHooks hooks;
    std::string const log = capturedLog([&] { applyTo(tree, c.target, describedAcquisition(), hooks); });
    // All rows request MS/MS rows, so the result depends on the writer alone: raw peaks stay true
    // if it was on beforehand and become false if it was not.
    EXPECT_EQ(tree.getParameterValue<bool>(c.rawPeaksKey), c.writerOn) << c.name;
    EXPECT_EQ(linesOf(log, "WARN ", derivationLogger).find("'" + c.rawPeaksKey + "' is ignored") != std::string::npos,
              c.warningExpected)
        << c.name << "\n" << log;
  }
}

// One copy of the description and of the MS result per MS/MS spectrum; an acquisition without
// MS/MS takes no MS/MS path (no copies, its source off), which is worth one INFO line, no warning.
TEST(DependentParameters, ThreeDimensionalMsmsCountsSetTheRepeaters) {
  // Zero and a nonzero count cover both sides of the switch: 80 gives 80 repeats and an enabled
  // source, 0 gives no repeats and a disabled one.
  for (std::uint64_t count : {std::uint64_t{0}, std::uint64_t{80}}) {
    ParameterSet tree = declaredTree(Ms3d);
    MsInputInfo info = describedAcquisition();
    info.numberMsmsSpectra = count;
    RecordingHooks hooks;
    std::string const log = capturedLog([&] { applyTo(tree, Ms3d, info, hooks); });
    // The parameters are read as int while the description counts in 64 bits, hence the cast.
    int const repeats = static_cast<int>(count);
    EXPECT_EQ(tree.getParameterValue<int>("ZvxWorkflow.numberMsmsSpectra"), static_cast<int>(count));
    EXPECT_EQ(tree.getParameterValue<int>("ZvxWorkflow.RepeatClusters.N"), repeats);
    EXPECT_EQ(tree.getParameterValue<int>("ZvxWorkflow.RepeatInputData.N"), repeats);
    EXPECT_EQ(tree.getParameterValue<bool>("ZvxWorkflow.MsmsSource.enable"), count != 0);
    // The file name is expected for both counts, so it is set even when the source is disabled.
    EXPECT_EQ(tree.getParameterValue<std::string>("ZvxWorkflow.MsmsSource.filename"), "/data/run.d/analysis.tdf");
    EXPECT_EQ(linesOf(log, "WARN ", derivationLogger), "") << log;
    EXPECT_EQ(linesOf(log, "INFO ", derivationLogger).find(
                  "'/data/run.d/analysis.tdf' holds no MS/MS spectra: its features come from the MS1 spectra alone.") !=
                  std::string::npos,
              count == 0)
        << log;
  }
}

}  // namespace
}  // namespace zvx_workflow_test
