// The ion-mobility calibration sub-workflow in a small top-level workflow, with a stand-in for its
// calibrant reader: the keep path, the recalibration path down to the stored state and the merged
// frame map, exact retention-time matching, the policies of the node table, the graph's nodes,
// and acquisitions in flight together.
#include <mavo-calibration-workflows/tims_calibration_handling_workflow.hpp>
#include <mavo-calibration-workflows/tims_calibration_handling_workflow_impl.hpp>

#include "fake_calibrant_reader.hpp"
#include "handling_harness.hpp"
#include "handling_outcome_checks.hpp"
#include "lcms_run_fixture.hpp"
#include "write_calibration_support.hpp"

#include <mavo/nodes/event_policy.hpp>
#include <qarn/test_support/log_capture.hpp>

#include <boost/filesystem/operations.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

namespace qarn::mavo_calibration::test {
namespace {

using qarn::algorithm::LCMSMap;
using qarn::io::DataFormat;
using qarn::io::calibration::CalibrationStateSelector;
using qarn::io::mavo::CalibrationMetaDataList;
using qarn::io::mavo::MsInputInfo;
using qarn::io::mavo::ScanMetaData;
using qarn::test_support::capturedLog;
using qarn::test_support::linesOf;
using Workflow = tims::TimsCalibrationHandlingWorkflow<FakeCalibrantReader>;
using InL = boost::mpl::vector<MsInputInfo>;
using OutL = boost::mpl::vector<MsInputInfo, CalibrationResult, CalibrationMetaDataList>;

/// An acquisition: its directory, description and what its calibrant reader delivers.
struct Acquisition : AcquisitionFolder {
  // Builds the calibrant map from the spec, then derives one frame record from each of its rows,
  // so records and calibrants agree exactly in id and retention time. A test that wants a mismatch
  // has to create it afterwards in `script`.
  Acquisition(qarn::test_support::TempDir const& dir, std::string const& name, RunSpec const& spec)
      : AcquisitionFolder(dir, name, "analysis.tdf", DataFormat::tdf, spec.spectra) {
    script.calibrants = makeMap(spec);
    // The reference is the transformation of the first row, so the spec must yield at least one
    // spectrum; `front()` on an empty column is undefined.
    script.reference = script.calibrants.getColumn<qarn::algorithm::tags::Trafo>().front();
    for (std::size_t r = 0; r < script.calibrants.size(); ++r) {
      auto const row = script.calibrants.getRow(r);
      ScanMetaData record;
      record.readIndex = r;
      record.scanId = row.get<qarn::algorithm::tags::SpectrumId>();
      // Taken unrounded from the row: the merge pairs frames and calibrant spectra by exact
      // retention time, and a frame with no equal time is dropped.
      record.rt = row.get<qarn::algorithm::tags::RT>();
      record.mzTrafo = row.get<qarn::algorithm::tags::Trafo>();
      // Gives rows, and acquisitions with different first ids, distinct mobility values, so that a
      // mix-up shows. First id 1 and row 2 give 0.2 + 0.001 + 0.00002 = 0.20102. The values stay
      // distinct below 100 rows: row 100 of first id 1 would equal row 0 of first id 2.
      record.mobTrafo = mobilityTrafo(0.2 + static_cast<double>(spec.firstId) * 1e-3 + static_cast<double>(r) * 1e-5);
      script.frames.push_back(record);
    }
  }
  // Registers the script under the analysis name. Call it once the test has finished changing
  // `script` and before the workflow runs; acquisitions that run together need different names.
  void prepare() const { FakeCalibrantReader::prepare(info.analysisName, script); }

  ReaderScript script;
};

/// Top -> Source -> "Calibration" -> Out.
struct Harness : HandlingHarness<Workflow, InL, OutL> {
  // Wraps a copy of each description in an item of its own, so the caller's descriptions stay as
  // they were and can be compared with the output after the run.
  explicit Harness(std::vector<MsInputInfo> const& descriptions) {
    std::vector<ItemOf<InL>> items;
    for (MsInputInfo const& d : descriptions) items.emplace_back(std::make_tuple(std::make_shared<MsInputInfo>(d)));
    wire(std::move(items));
  }
};

// Each test gets a fresh temporary directory, but the cases looped over inside one test share it.
// Cases that write a calibration file therefore need different run names.
class TimsCalibrationHandlingTest : public ::testing::Test {
protected:
  qarn::test_support::TempDir dir{"qarn-tims-calibration"};
};

TEST_F(TimsCalibrationHandlingTest, TheKeepPathPassesTheDescriptionWithAnEmptyMap) {
  // The two independent reasons to keep a calibration: a state is already selected although
  // recalibration is enabled, or recalibration is disabled and no state is selected.
  struct Case {
    char const* label;
    std::optional<CalibrationStateSelector> selector;
    bool enable;
  } const cases[] = {{"read with a stored state", CalibrationStateSelector::useByUUID("0a-1b"), true},
                     {"recalibration disabled", std::nullopt, false}};
  for (Case const& c : cases) {
    SCOPED_TRACE(c.label);
    Acquisition a(dir, "run7.d", {});
    a.info.calibrationStateSelector = c.selector;
    a.prepare();
    Harness h({a.info});
    std::vector<std::string> const events =
        h.run([&](ParameterSet& p) { p.setParameterValue("Calibration.DecideCalibrationPath.enableRecalibration", c.enable); });
    EXPECT_TRUE(events.empty());
    auto const items = h.out->items();
    ASSERT_EQ(items.size(), 1u);
    auto const& [info, result, metadata] = items[0].getData();
    expectKeptAsGiven(*info, *result, a.info.fileName, c.selector);
    EXPECT_TRUE(metadata->empty());
    // Zero processed items show that the recalibration branch was never entered, which the output
    // alone could not tell from a branch that ran and had its result discarded.
    for (char const* node : {"ReadTimsCalibrants", "MassRecalibration", "MergeCalibrationData", "WriteCalibration",
                             "MakeReCalibrationResult"}) {
      EXPECT_EQ(h.processedBy(node), 0u) << node;
    }
    EXPECT_EQ(h.processedBy("NoRecalibrationResult"), 1u);
    EXPECT_EQ(h.processedBy("DummyMetadataNode"), 1u);
    // Also guards the next case, which uses the same run directory: a file left behind here would
    // still be there.
    EXPECT_FALSE(boost::filesystem::exists(a.calibrationFile()));
  }
}

TEST_F(TimsCalibrationHandlingTest, TheRecalibrationPathStoresAStateAndMergesTheNewTransformations) {
  Acquisition a(dir, "run7.d", {});
  a.script.mobility = mobilityCharacteristics(true);
  // A frame 0.001 s away from a calibrant spectrum: no transformation of its own.
  ScanMetaData stray = a.script.frames[4];
  // The thirty regular frames have read indices 0 to 29, so the stray frame takes index 30 and an
  // id of its own. With a shared id, the map could not show whether the stray or the regular frame
  // was kept.
  stray.scanId = 31;
  stray.readIndex = 30;
  // Frame 4 lies at 5 s, so the stray frame lies at 5.001 s, the time expected in the warning
  // below.
  stray.rt += 0.001F;
  a.script.frames.push_back(stray);
  a.prepare();
  Harness h({a.info});
  std::vector<std::string> events;
  // `capturedLog` returns the log text, so the events leave the lambda through the captured
  // variable.
  std::string const log = capturedLog([&] {
    events = h.run([](ParameterSet& p) {
      p.setParameterValue("Calibration.WriteCalibration.referenceMobilityCCSList", std::vector<double>{0.7, 1.2});
    });
  });
  EXPECT_FALSE(h.top.wasAborted());
  // The synthetic transformations carry no temperatures; that event goes on.
  EXPECT_EQ(events, std::vector<std::string>{"Calibration.MassRecalibration.Calibration.TemperatureCompensationNotPossible"});
  auto const items = h.out->items();
  ASSERT_EQ(items.size(), 1u);
  auto const& [info, result, metadata] = items[0].getData();

  // The description selects the state just written.
  ASSERT_NO_FATAL_FAILURE(expectOneNewStateSelected(*info, *result, a.calibrationFile(), a.info.fileName, 40, 40));
  // The list set as a parameter above is stored as comma-separated text, in the order given.
  EXPECT_EQ(SqlFile(a.calibrationFile()).value("SELECT Value FROM CalibrationInfo WHERE KeyName='ReferenceMobilityList'"),
            "0.7,1.2");
  ASSERT_TRUE(result->mobilityCharacteristics);
  EXPECT_TRUE(result->mobilityCharacteristics->successfulCalibration);

  // Every calibrant frame with its new m/z transformation and its own mobility transformation;
  // the stray frame is left out with its WARN line.
  ASSERT_EQ(metadata->size(), 30u);
  EXPECT_EQ(metadata->count(31), 0u);
  // Stops at 30 to pass over the stray frame, which was appended at index 30 and has no entry;
  // `at` would throw for it.
  for (std::size_t r = 0; r < 30; ++r) {
    ScanMetaData const& in = a.script.frames[r];
    ScanMetaData const& merged = metadata->at(in.scanId);
    EXPECT_EQ(merged.rt, in.rt);
    EXPECT_EQ(merged.readIndex, in.readIndex);
    // The mobility transformation is passed on from the reader unchanged, while the m/z
    // transformation must be a different one from the reader's.
    EXPECT_EQ(merged.mobTrafo, in.mobTrafo);
    ASSERT_TRUE(merged.mzTrafo);
    EXPECT_NE(merged.mzTrafo, in.mzTrafo);
    // The planted +2 ppm are taken out by the new transformation.
    double const index = in.mzTrafo->MassToDIndex(referenceMasses()[3] * (1.0 + 2e-6));
    // The old transformation turns the shifted mass into an index, and the new one turns that
    // index back into a mass. For a reference of 1000, the index of 1000.002 must read as 1000
    // within 0.0005; an unchanged transformation would give 2 ppm and fail.
    EXPECT_NEAR((merged.mzTrafo->DIndexToMass(index) - referenceMasses()[3]) / referenceMasses()[3] * 1e6, 0.0, 0.5) << r;
  }
  // Comparing the whole text also proves that none of the thirty matching frames caused a warning.
  EXPECT_EQ(linesOf(log, "WARN ", "qarn.mavo_calibration.tims.MergeCalibrationData"), "No mass trafo at rt = 5.001\n");
  for (char const* node : {"ReadTimsCalibrants", "MassRecalibration", "MergeCalibrationData", "WriteCalibration",
                           "MakeReCalibrationResult"}) {
    EXPECT_EQ(h.processedBy(node), 1u) << node;
  }
  EXPECT_EQ(h.processedBy("NoRecalibrationResult"), 0u);
  EXPECT_EQ(h.processedBy("DummyMetadataNode"), 0u);
}

TEST_F(TimsCalibrationHandlingTest, ReaderEventsFollowTheNodeTablesPolicies) {
  struct Case {
    char const* event;
    bool goesOn;
  } const cases[] = {
      {"MassAcquisitionRangeVaries", true}, {"ReferenceCalibratorMissing", true}, {"NotEnoughCalibrants", true},
      {"FileDoesntExist", false},           {"FileCannotOpen", false},            {"DataCorrupt", false},
      {"FrameDataMissing", false},          {"UnsuitableData", false},            {"ReaderException", false},
      {"ProcessFramesError", false},        {"InvalidParameters", false},         {"MobilityCalibrationError", false},
      // Not in the reader's list (the mobility branch may report it): the run is cancelled too.
      {"WeirdCalibrationData", false},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.event);
    // A directory for each event: the continuing cases come first and write a calibration file,
    // which would make the later checks for a missing file fail if the directory were shared.
    Acquisition a(dir, std::string("run-") + c.event + ".d", {});
    a.script.event = c.event;
    a.prepare();
    Harness h({a.info});
    std::vector<std::string> events;
    capturedLog([&] { events = h.run(); });
    // The event arrives under its full node path and exactly once, whether or not it cancels the
    // run.
    EXPECT_EQ(countContaining(events, std::string("Calibration.ReadTimsCalibrants.") + c.event), 1u);
    EXPECT_EQ(h.top.wasAborted(), !c.goesOn);
    auto const items = h.out->items();
    if (c.goesOn) {
      // The recalibration path goes on with what the reader delivered.
      ASSERT_EQ(items.size(), 1u);
      EXPECT_EQ(std::get<2>(items[0].getData())->size(), 30u);
      EXPECT_TRUE(std::get<0>(items[0].getData())->calibrationStateSelector);
      EXPECT_TRUE(boost::filesystem::exists(a.calibrationFile()));
    } else {
      EXPECT_TRUE(items.empty());
      // The cancellation takes effect before the write node gets an item, so no half-finished
      // state can be left on disk.
      EXPECT_EQ(h.processedBy("WriteCalibration"), 0u);
      EXPECT_FALSE(boost::filesystem::exists(a.calibrationFile()));
    }
  }
}

TEST_F(TimsCalibrationHandlingTest, EventsReportedByTheReaderFollowThePoliciesToo) {
  // The reader's mobility branch reports the mobility calibration's events through the callback;
  // only "NotEnoughCalibrants" is in the reader's list. Any other name, such as
  // "WeirdCalibrationData" (which the mobility calibration counts as no failure), is not
  // declared and so cancels the run, although the reader's item is still sent.
  struct Case {
    char const* event;
    bool goesOn;
  } const cases[] = {{"NotEnoughCalibrants", true}, {"WeirdCalibrationData", false}, {"FitTooBad", false}};
  for (Case const& c : cases) {
    SCOPED_TRACE(c.event);
    Acquisition a(dir, std::string("reported-") + c.event + ".d", {});
    a.script.event = c.event;
    // Makes the reader report the event through its callback and still send its item, unlike the
    // previous test, which leaves this flag at its default.
    a.script.reported = true;
    a.prepare();
    Harness h({a.info});
    std::vector<std::string> events;
    capturedLog([&] { events = h.run(); });
    EXPECT_EQ(countContaining(events, std::string("Calibration.ReadTimsCalibrants.") + c.event), 1u);
    EXPECT_EQ(h.top.wasAborted(), !c.goesOn);
    EXPECT_EQ(h.processedBy("ReadTimsCalibrants"), 1u);
    // Output is checked only when the run goes on. In the cancelled cases the reader's item has
    // already been sent, and the test makes no claim about how far it gets.
    if (c.goesOn) {
      EXPECT_EQ(h.out->items().size(), 1u);
    }
  }
}

TEST_F(TimsCalibrationHandlingTest, AFailedWriteCancelsTheRunAndLeavesNoState) {
  Acquisition a(dir, "run7.d", {});
  a.prepare();
  // Only the file name changes. The analysis name stays, so the reader still finds its script and
  // the run fails no earlier than the write.
  MsInputInfo info = a.info;
  // The data file's directory is gone: the writer cannot open the calibration file.
  info.fileName = a.directory + "/gone.d/analysis.tdf";
  Harness h({info});
  expectFailedWriteCancelsTheRun(h, a.directory);
}

TEST_F(TimsCalibrationHandlingTest, AnEmptyCalibrantReadingGoesOnWithoutAState) {
  Acquisition a(dir, "run7.d", {});
  // Empties the calibrants only; the reference and the thirty frame records from the constructor
  // stay. The merge therefore has frames to look up but no transformation to find, which gives the
  // thirty warnings counted below.
  a.script.calibrants = LCMSMap();
  // This event has the continue policy, so the empty reading reaches the end of the workflow
  // instead of cancelling it.
  a.script.event = "NotEnoughCalibrants";
  a.prepare();
  Harness h({a.info});
  std::vector<std::string> events;
  std::string const log = capturedLog([&] { events = h.run(); });
  EXPECT_FALSE(h.top.wasAborted());
  auto const items = h.out->items();
  ASSERT_EQ(items.size(), 1u);
  auto const& [info, result, metadata] = items[0].getData();
  // Nothing was recalibrated: no transformation for any frame, nothing written.
  EXPECT_TRUE(metadata->empty());
  EXPECT_FALSE(info->calibrationStateSelector);
  EXPECT_TRUE(result->usedInstrumentCalibration);
  EXPECT_FALSE(boost::filesystem::exists(a.calibrationFile()));
  EXPECT_EQ(qarn::test_support::countOf(linesOf(log, "WARN ", "qarn.mavo_calibration.tims.MergeCalibrationData"),
                                        "No mass trafo at rt = "),
            30u);
}

// Sends four acquisitions through one workflow and checks that the parts joined in each output
// item, which travel on different branches, belong to the same acquisition.
TEST_F(TimsCalibrationHandlingTest, AcquisitionsInFlightKeepTheirOwnParts) {
  std::vector<Acquisition> acquisitions;
  for (std::size_t k = 0; k < 4; ++k) {
    acquisitions.emplace_back(dir, "run" + std::to_string(k) + ".d", inFlightSpec(k));
    acquisitions.back().prepare();
  }
  std::vector<MsInputInfo> descriptions;
  for (auto const& a : acquisitions) descriptions.push_back(a.info);
  Harness h(descriptions);
  capturedLog([&] { h.run(); });
  auto const items = h.out->items();
  ASSERT_EQ(items.size(), acquisitions.size());
  std::set<std::string> seen;
  for (auto const& item : items) {
    auto const& [info, result, metadata] = item.getData();
    // Items may arrive in any order, so the source acquisition is looked up by name. The capture
    // `&info = info` is needed because C++17 lambdas cannot capture a structured binding directly.
    auto const a = std::find_if(acquisitions.begin(), acquisitions.end(), [&info = info](Acquisition const& x) {
      return x.info.analysisName == info->analysisName;
    });
    ASSERT_NE(a, acquisitions.end());
    seen.insert(info->analysisName);
    ASSERT_EQ(metadata->size(), a->script.frames.size());
    for (ScanMetaData const& frame : a->script.frames) EXPECT_EQ(metadata->at(frame.scanId).mobTrafo, frame.mobTrafo);
    // The position in the vector is the `k` the acquisition was built with, and it fixes the
    // expected error: the third one, k = 2, must show 3.0. A result swapped with a neighbour's
    // would be off by at least 1.
    std::size_t const k = static_cast<std::size_t>(a - acquisitions.begin());
    expectOwnStateAndError(*info, *result, a->calibrationFile(), 1.0 + static_cast<double>(k));
  }
  // Together with the item count this rules out duplicates: four items with four different names
  // mean one item for each acquisition.
  EXPECT_EQ(seen.size(), acquisitions.size());
}

// Inspects the graph as constructed, without running it or needing an acquisition on disk.
TEST(TimsCalibrationHandlingGraph, NodesEventsPoliciesAndParameters) {
  TopLevelWorkflow top{"Top"};
  auto& workflow = addNewChild<Workflow>(top, "Calibration");
  std::vector<std::string> names;
  for (Node* child : workflow.getChildNodes()) names.push_back(child->getNodeName());
  // Nodes without a name are numbered in the order they appear among the children, so adding an
  // unnamed node in the middle shifts the numbers of those after it.
  std::string const unnamed = "<qarn::mavo::Node#";
  std::vector<std::string> const expected = {
      "EntryTimeRecorder",      "ExitTimeRecorder",      "[NumberingNode]",         "DecideCalibrationPath",
      "ReadTimsCalibrants",     unnamed + "0>",          "MassRecalibration",       unnamed + "1>",
      unnamed + "2>",           "MergeCalibrationData",  unnamed + "3>",            "WriteCalibration",
      unnamed + "4>",           "MakeReCalibrationResult", unnamed + "5>",          "NoRecalibrationResult",
      "DummyMetadataNode",      unnamed + "6>"};
  // Compares the order as well as the names, so moving a node in the workflow's construction fails
  // here too.
  EXPECT_EQ(names, expected);

  for (char const* event : {"FileDoesntExist", "FileCannotOpen", "DataCorrupt", "FrameDataMissing", "UnsuitableData",
                            "ReaderException", "ProcessFramesError", "InvalidParameters", "MobilityCalibrationError"}) {
    EXPECT_EQ(workflow.getEventPolicy(std::string("ReadTimsCalibrants.") + event), EventPolicy::AbortWorkflow) << event;
  }
  for (char const* event : {"MassAcquisitionRangeVaries", "ReferenceCalibratorMissing", "NotEnoughCalibrants"}) {
    EXPECT_EQ(workflow.getEventPolicy(std::string("ReadTimsCalibrants.") + event), EventPolicy::Continue) << event;
  }
  EXPECT_EQ(workflow.getEventPolicy("WriteCalibration.WriteCalibrationIoError"), EventPolicy::AbortWorkflow);
  std::set<std::string> const events = workflow.getEventList();
  // `rfind` with position 0 tests for a prefix. Twelve is the nine cancelling and three continuing
  // events checked above; one more declared reader event would change the count, even if its
  // policy were right.
  EXPECT_EQ(std::count_if(events.begin(), events.end(),
                          [](std::string const& e) { return e.rfind("ReadTimsCalibrants.", 0) == 0; }),
            12);
  EXPECT_EQ(events.count("WriteCalibration.WriteCalibrationIoError"), 1u);

  ParameterSet const definition = workflow.getParameterDefinition();
  EXPECT_NE(definition.getParameterObject("DecideCalibrationPath.enableRecalibration"), nullptr);
  EXPECT_NE(definition.getParameterObject("WriteCalibration.referenceMobilityCCSList"), nullptr);
  EXPECT_NE(definition.getParameterObject("MassRecalibration.Calibration.refMZ"), nullptr);
  std::vector<std::string> const keys = definition.getKeys();
  // Searches for the text anywhere in the key, so a parameter of a nested node is found as well as
  // one at the top.
  EXPECT_EQ(std::count_if(keys.begin(), keys.end(),
                          [](std::string const& k) { return k.find("skip_computation") != std::string::npos; }),
            0);
}

}  // namespace
}  // namespace qarn::mavo_calibration::test
