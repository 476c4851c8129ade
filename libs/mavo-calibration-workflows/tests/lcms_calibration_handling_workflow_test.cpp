// The LC-MS calibration sub-workflow in a small top-level workflow: the keep path, the
// recalibration path down to the stored state and the recalibrated map, a failed write, a
// recalibration that finds no calibrants, acquisitions of both paths in flight together, and
// the graph's nodes, policies, parameters and progress weights.
#include <mavo-calibration-workflows/lcms_calibration_handling_workflow.hpp>

#include "flow_harness.hpp"
#include "handling_outcome_checks.hpp"
#include "lcms_calibration_handling_harness.hpp"
#include "lcms_run_fixture.hpp"
#include "node_kinds.hpp"
#include "write_calibration_support.hpp"

#include <mavo-calibration-workflows/lcms_calibration_workflow.hpp>
#include <mavo-calibration-workflows/lcms_decide_calibration_path.hpp>
#include <mavo-calibration-workflows/make_calibration_result_no_recalibration.hpp>
#include <mavo-calibration-workflows/make_recalibration_result.hpp>
#include <mavo-calibration-workflows/merge_calibration_data_non_tims.hpp>
#include <mavo-calibration-workflows/write_calibration.hpp>

#include <calibration-reader/calibration_reader_sqlite.hpp>
#include <mavo/datatypes/taggable.hpp>
#include <mavo/nodes/algorithm_node.hpp>
#include <mavo/nodes/event_policy.hpp>
#include <mavo/nodes/internal/generic_node_base.hpp>
#include <mavo/nodes/function_node.hpp>
#include <mavo/nodes/i_progress_report_receiver.hpp>
#include <mavo/nodes/join_node.hpp>
#include <mavo/nodes/numbering_node.hpp>
#include <mavo/nodes/router_node.hpp>
#include <mavo/nodes/split_node.hpp>
#include <qarn/test_support/log_capture.hpp>

#include <boost/filesystem/operations.hpp>

#include <qarn/test_support/progress_parent.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace qarn::mavo_calibration::test {
namespace {

namespace tags = qarn::algorithm::tags;
using qarn::algorithm::LCMSMap;
using qarn::calibration::ICalibrationTransformatorConstPtr;
using qarn::io::calibration::CalibrationReaderSqlite;
using qarn::io::calibration::CalibrationStateSelector;
using qarn::io::mavo::CalibrationMetaDataList;
using qarn::io::mavo::MsInputInfo;
using qarn::test_support::capturedLog;
using qarn::test_support::ProgressParent;
using qarn::test_support::linesOf;

// The full path of the event as the top-level workflow sees it: each enclosing workflow puts its
// child's name before the event, here "Calibration", then "MassRecalibration", then the inner
// "Calibration". Renaming one of these nodes changes the string.
constexpr char const* kTemperatureEvent = "Calibration.MassRecalibration.Calibration.TemperatureCompensationNotPossible";

double ppm(double measured, double mass) { return (measured - mass) / mass * 1e6; }

/// Every row of `out` is the row of `in` with its peaks recalibrated: same time, id and indices,
/// a new transformation, and the planted reference peaks back at their masses.
void expectRecalibratedRun(LCMSMap const& in, LCMSMap const& out) {
  // The sizes come first because the loop indexes both maps by the same row. A mismatch ends this
  // helper only; the calling test goes on.
  ASSERT_EQ(out.size(), in.size());
  EXPECT_EQ(out.getColumn<tags::RT>(), in.getColumn<tags::RT>());
  EXPECT_EQ(out.getColumn<tags::SpectrumId>(), in.getColumn<tags::SpectrumId>());
  for (std::size_t r = 0; r < out.size(); ++r) {
    // Compares the pointers, not what the transformations compute: a row that still shares the
    // reader's transformation object fails even if its m/z values look right.
    EXPECT_NE(out.getColumn<tags::Trafo>()[r], in.getColumn<tags::Trafo>()[r]) << r;
    // The 0.5 ppm bound is tight enough to notice a map left as read: in the in-flight test the
    // smallest planted error is about 1 ppm.
    for (double const mass : referenceMasses()) EXPECT_NEAR(ppm(nearestMz(out, r, mass), mass), 0.0, 0.5) << r << " " << mass;
  }
}

// GoogleTest builds a new fixture for each test, so each one works in its own temporary directory
// and may reuse the name "run7.d". The directory outlives the acquisitions and harnesses, which
// are locals of the test body.
class LcmsCalibrationHandlingTest : public ::testing::Test {
protected:
  qarn::test_support::TempDir dir{"qarn-lcms-calibration"};
};

// A stored state wins whatever the switch says, and without one the switch decides. The remaining
// combination, no state with recalibration enabled, is the recalibration path of the next test.
TEST_F(LcmsCalibrationHandlingTest, TheKeepPathPassesDescriptionAndMapAsReceivedAndWritesNothing) {
  struct Case {
    char const* label;
    std::optional<CalibrationStateSelector> selector;
    bool enable;
  } const cases[] = {{"read with a stored state, recalibration enabled", CalibrationStateSelector::useByUUID("0a-1b"), true},
                     {"read with a stored state, recalibration disabled", CalibrationStateSelector::useByUUID("0a-1b"), false},
                     {"recalibration disabled", std::nullopt, false}};
  for (Case const& c : cases) {
    SCOPED_TRACE(c.label);
    // Every pass uses the same folder name, so a calibration file written in one pass would also
    // make the check at the end of the later passes fail.
    LcmsAcquisition a(dir, "run7.d", RunSpec{});
    // Must be set before the harness is built: its constructor copies `info` into the item it
    // sends, and a later change would not reach the workflow.
    a.info.calibrationStateSelector = c.selector;
    LcmsHandlingHarness h({a});
    std::vector<std::string> const events =
        h.run([&](ParameterSet& p) { p.setParameterValue("Calibration.DecideCalibrationPath.enableRecalibration", c.enable); });
    // Not even the temperature event appears, since the mass recalibration that reports it gets no
    // item.
    EXPECT_TRUE(events.empty());
    auto const items = h.out->items();
    ASSERT_EQ(items.size(), 1u);
    auto const& [info, result, map] = items[0].getData();
    expectKeptAsGiven(*info, *result, a.info.fileName, c.selector);
    // The map as read, the very object: not copied, not recalibrated.
    EXPECT_EQ(map.get(), h.inputs[0].get());
    // Diagnostics and mobility characteristics come from a recalibration; on this path both must
    // stay unset so that a consumer cannot take them for results.
    EXPECT_FALSE(result->lcmsDiagnostics);
    EXPECT_FALSE(result->mobilityCharacteristics);
    // Counts the items per node to show the route itself: the result alone would not reveal a
    // recalibration that ran and was then discarded.
    for (char const* node : {"MassRecalibration", "MergeCalibrationData", "WriteCalibration", "MakeReCalibrationResult"}) {
      EXPECT_EQ(h.processedBy(node), 0u) << node;
    }
    EXPECT_EQ(h.processedBy("NoRecalibrationResult"), 1u);
    EXPECT_FALSE(boost::filesystem::exists(a.calibrationFile()));
  }
}

// Runs with default parameters: the reader left no state selector and `enableRecalibration`
// defaults to true, which together lead onto this path.
TEST_F(LcmsCalibrationHandlingTest, TheRecalibrationPathStoresPerSpectrumMzTransformationsAndSelectsTheNewState) {
  LcmsAcquisition a(dir, "run7.d", RunSpec{});
  LcmsHandlingHarness h({a});
  std::vector<std::string> events;
  // The run happens inside the capture because the log is searched further down for warnings of
  // the merge step.
  std::string const log = capturedLog([&] { events = h.run(); });
  EXPECT_FALSE(h.top.wasAborted());
  // The synthetic transformations carry no temperatures; that event goes on.
  EXPECT_EQ(events, std::vector<std::string>{kTemperatureEvent});
  auto const items = h.out->items();
  ASSERT_EQ(items.size(), 1u);
  auto const& [info, result, map] = items[0].getData();

  // Every MS and MS/MS spectrum has an m/z transformation; no mobility ones.
  ASSERT_NO_FATAL_FAILURE(expectOneNewStateSelected(*info, *result, a.calibrationFile(), a.info.fileName, 40, 0));
  EXPECT_FALSE(result->mobilityCharacteristics);

  LCMSMap const& in = *h.inputs[0];
  // Checks the map handed on against the one sent in; the comparison with the stored
  // transformations below then ties the database to this same map.
  expectRecalibratedRun(in, *map);
  // Read back, every spectrum's stored transformation is the one its recalibrated row carries;
  // the MS/MS spectra after the last one take the last one's.
  CalibrationReaderSqlite reader(a.directory, *info->calibrationStateSelector);
  // Asserted before the loops, which ask the reader for an m/z transformation per spectrum.
  ASSERT_TRUE(reader.hasFrameMzTrafos());
  for (std::size_t r = 0; r < map->size(); ++r) {
    auto const row = map->getRow(r);
    auto const stored = reader.getMzTrafo(static_cast<std::int64_t>(row.get<tags::SpectrumId>()));
    // The reader builds its own objects, so pointers cannot be compared; equal masses at three
    // widely spaced indices stand for equal transformations. EXPECT_DOUBLE_EQ allows 4 units in
    // the last place, so the constants must come through the database practically unrounded.
    for (double const index : {1e4, 8e4, 3e5}) EXPECT_DOUBLE_EQ(stored->DIndexToMass(index), row.get<tags::Trafo>()->DIndexToMass(index)) << r;
  }
  auto const last = map->getColumn<tags::Trafo>().back();
  // The map holds spectra 1 to 30 and the description counts 10 MS/MS spectra more, hence ids 31
  // to 40 and the 40 mappings expected above.
  for (std::int64_t id = 31; id <= 40; ++id) EXPECT_DOUBLE_EQ(reader.getMzTrafo(id)->DIndexToMass(8e4), last->DIndexToMass(8e4)) << id;

  // An ordinary run must give the merge step no reason to warn.
  EXPECT_EQ(linesOf(log, "WARN ", "qarn.mavo_calibration.lcms.MergeCalibrationData"), "");
  for (char const* node : {"MassRecalibration", "MergeCalibrationData", "WriteCalibration", "MakeReCalibrationResult"}) {
    EXPECT_EQ(h.processedBy(node), 1u) << node;
  }
  EXPECT_EQ(h.processedBy("NoRecalibrationResult"), 0u);
}

TEST_F(LcmsCalibrationHandlingTest, AMapWhoseSpectrumIdsStartAtZeroIsStoredFromSpectrumZeroOn) {
  RunSpec spec;
  // The 30 spectra now have ids 0 to 29, while the description still counts 40 in all. The stored
  // range ends at the larger of last id and count, max(29, 40) = 40, and starts at 0, which makes
  // 41 rows instead of 40.
  spec.firstId = 0;
  LcmsAcquisition a(dir, "run7.d", spec);
  LcmsHandlingHarness h({a});
  std::string const log = capturedLog([&] { h.run(); });
  auto const items = h.out->items();
  ASSERT_EQ(items.size(), 1u);
  auto const& [info, result, map] = items[0].getData();
  // Fatal, because the selector is dereferenced below to open the reader.
  ASSERT_TRUE(info->calibrationStateSelector);
  SqlFile file(a.calibrationFile());
  // Spectra 0 to 29 stored in ascending order, 30 to 40 from the last one; no range wrapped below 0.
  EXPECT_EQ(file.count("FrameMzCalibrationMapping"), 41);
  EXPECT_EQ(file.value("SELECT MIN(FrameId) FROM FrameMzCalibrationMapping"), "0");
  // This number is 2^64 - 1, what an unsigned 64-bit 0 - 1 yields. Finding it in the log would
  // mean that a range ending just before spectrum 0 had been computed.
  EXPECT_EQ(log.find("18446744073709551615"), std::string::npos);
  CalibrationReaderSqlite reader(a.directory, *info->calibrationStateSelector);
  for (std::size_t r = 0; r < map->size(); ++r) {
    auto const row = map->getRow(r);
    EXPECT_DOUBLE_EQ(reader.getMzTrafo(static_cast<std::int64_t>(row.get<tags::SpectrumId>()))->DIndexToMass(8e4),
                     row.get<tags::Trafo>()->DIndexToMass(8e4))
        << r;
  }
}

// The writer's I/O event has the policy AbortWorkflow, unlike the events of a recalibration that
// merely finds too little, which let the run go on. The policy itself is checked in
// EventsPoliciesAndParameters.
TEST_F(LcmsCalibrationHandlingTest, AFailedWriteCancelsTheRunAndLeavesNoState) {
  LcmsAcquisition a(dir, "run7.d", RunSpec{});
  // The data file's directory is gone: the writer cannot open the calibration file.
  a.info.fileName = a.directory + "/gone.d/analysis.qdx";
  LcmsHandlingHarness h({a});
  // This helper is given the harness not yet run; the test makes no call to `run` of its own.
  expectFailedWriteCancelsTheRun(h, a.directory);
  EXPECT_FALSE(boost::filesystem::exists(a.calibrationFile()));
}

// Finding no calibrants is an outcome, not an error: the item still travels the whole
// recalibration path and comes out with its original content, so that later steps can work with
// the instrument calibration.
TEST_F(LcmsCalibrationHandlingTest, ARecalibrationWithoutCalibrantsGoesOnWithTheMapAsReadAndNoState) {
  RunSpec spec;
  spec.referencePpm = 200.0;  // far outside the tolerance, and three times it
  LcmsAcquisition a(dir, "run7.d", spec);
  // A selector here would send the item down the keep path, and the recalibration would never be
  // tried.
  a.info.calibrationStateSelector = std::nullopt;
  LcmsHandlingHarness h({a});
  std::vector<std::string> events;
  std::string const log = capturedLog([&] { events = h.run(); });
  EXPECT_FALSE(h.top.wasAborted());
  // The list is compared whole, so the temperature event that a successful run of these maps
  // reports must be absent here.
  EXPECT_EQ(events, std::vector<std::string>{"Calibration.MassRecalibration.Calibration.NotEnoughCalibrants"});
  auto const items = h.out->items();
  ASSERT_EQ(items.size(), 1u);
  auto const& [info, result, map] = items[0].getData();
  // The map's values as read, and the transformations of the reader.
  EXPECT_TRUE(*map == *h.inputs[0]);
  // Unlike the value comparison before it, this one asks for the reader's very transformation
  // objects in each row.
  for (std::size_t r = 0; r < map->size(); ++r)
    EXPECT_EQ(map->getColumn<tags::Trafo>()[r], h.inputs[0]->getColumn<tags::Trafo>()[r]) << r;
  EXPECT_FALSE(info->calibrationStateSelector);
  // The request and the calibration in use are separate facts: recalibration was asked for, yet
  // the instrument calibration was used. Only after a successful recalibration is
  // `usedInstrumentCalibration` false together with this flag.
  EXPECT_TRUE(result->recalibrationRequested);
  EXPECT_TRUE(result->usedInstrumentCalibration);
  EXPECT_FALSE(result->calibrationStateSelector);
  EXPECT_FALSE(boost::filesystem::exists(a.calibrationFile()));
  // The writer does receive the item and declines by itself, so the missing file is its decision
  // and not the result of a node left out.
  EXPECT_NE(linesOf(log, "INFO ", "qarn.mavo_calibration.WriteCalibration").find("Not writing calibration state"),
            std::string::npos);
}

// Six items share one graph, so parts that were split must be joined again with those of the same
// item. Each acquisition has its own planted error and its own file, which makes a mix-up visible.
TEST_F(LcmsCalibrationHandlingTest, AcquisitionsOfBothPathsInFlightKeepTheirOwnParts) {
  std::vector<LcmsAcquisition> acquisitions;
  for (std::size_t k = 0; k < 6; ++k) {
    acquisitions.emplace_back(dir, "run" + std::to_string(k) + ".d", inFlightSpec(k));
    // Every third was read with a stored state and keeps it.
    if (k % 3 == 2) acquisitions.back().info.calibrationStateSelector = CalibrationStateSelector::useByUUID("kept-" + std::to_string(k));
  }
  LcmsHandlingHarness h(acquisitions);
  capturedLog([&] { h.run(); });
  auto const items = h.out->items();
  ASSERT_EQ(items.size(), acquisitions.size());
  // With as many items as acquisitions, six different names at the end prove that none was lost
  // and none came out twice.
  std::set<std::string> seen;
  for (auto const& item : items) {
    auto const& [info, result, map] = item.getData();
    // Items may arrive in another order than they were sent, as the short path overtakes the long
    // one, so each is matched by name and not by position.
    auto const found = std::find_if(acquisitions.begin(), acquisitions.end(),
                                    [&info = info](LcmsAcquisition const& x) { return x.info.analysisName == info->analysisName; });
    ASSERT_NE(found, acquisitions.end());
    std::size_t const k = static_cast<std::size_t>(found - acquisitions.begin());
    SCOPED_TRACE(info->analysisName);
    seen.insert(info->analysisName);
    // The harness fills `inputs` in the order of the acquisitions, so the index found by name fits
    // here too.
    LCMSMap const& in = *h.inputs[k];
    ASSERT_TRUE(info->calibrationStateSelector);
    if (k % 3 == 2) {
      EXPECT_EQ(map.get(), &in);
      EXPECT_EQ(info->calibrationStateSelector->stateKey(), "kept-" + std::to_string(k));
      EXPECT_TRUE(result->usedExistingCalibrationState);
      EXPECT_FALSE(boost::filesystem::exists(found->calibrationFile()));
      continue;
    }
    expectRecalibratedRun(in, *map);
    // Acquisition k was planted with k + 1 ppm: 1, 2, 4 and 5 for the recalibrated ones.
    // Neighbours differ by at least 1 ppm and the check allows 0.3, so diagnostics of another
    // acquisition fail.
    expectOwnStateAndError(*info, *result, found->calibrationFile(), 1.0 + static_cast<double>(k));
    // Frame 1 up to the last spectrum id or the count of all spectra, whichever is larger.
    auto const lastId = in.getColumn<tags::SpectrumId>().back();
    // With 30 spectra from id 1 this is max(30, 40) = 40; with ids from 21 it would be max(50, 40)
    // = 50. The formula holds for ids from 1 on; a map starting at 0 has one row more.
    EXPECT_EQ(SqlFile(found->calibrationFile()).count("FrameMzCalibrationMapping"),
              static_cast<long long>(std::max<std::size_t>(lastId, in.size() + 10)));
  }
  EXPECT_EQ(seen.size(), acquisitions.size());
}

TEST(LcmsCalibrationHandlingGraph, NodesInCreationOrderWithNamesAndKinds) {
  using qarn::mavo::detail::NoCacheMaker;
  using Desc = boost::mpl::vector<MsInputInfo>;
  using Table = boost::mpl::vector<LCMSMap>;
  using Reference = boost::mpl::vector<ICalibrationTransformatorConstPtr>;
  using TableRef = boost::mpl::vector<LCMSMap, ICalibrationTransformatorConstPtr>;
  using Diag = boost::mpl::vector<LcmsCalibrationDiagnostics>;
  using Trafos = boost::mpl::vector<TransformationMap>;
  using Meta = boost::mpl::vector<CalibrationMetaDataList>;
  using Mobility = boost::mpl::vector<lcms::MergeCalibrationDataNonTims<LCMSMap>::MobilityCharacteristics>;
  using Result = boost::mpl::vector<CalibrationResult>;
  using In = boost::mpl::vector<MsInputInfo, LCMSMap, ICalibrationTransformatorConstPtr>;
  using Out = boost::mpl::vector<MsInputInfo, CalibrationResult, LCMSMap>;
  // Nodes created without a name are listed under a running number, completed below as in
  // "<qarn::mavo::Node#0>".
  std::string const unnamed = "<qarn::mavo::Node#";

  TopLevelWorkflow top{"Top"};
  auto& workflow = addNewChild<LcmsHandlingWorkflow>(top, "Calibration");
  // The order matters, as do the numbers: 3 is skipped where SplitScanMetaData stands. After the
  // router, the nodes from number 0 to 6 form the recalibration branch and those from 7 to 9 the
  // keep branch. Inserting an unnamed node early can shift the later numbers.
  NodeKinds const expected = {
      {"EntryTimeRecorder", kind<FunctionNode<In, In>>()},
      {"ExitTimeRecorder", kind<FunctionNode<Out, Out>>()},
      {"[NumberingNode]", kind<NumberingNode<In>>()},
      {"DecideCalibrationPath", kind<RouterNode<lcms::DecideCalibrationPath<LCMSMap>>>()},
      {unnamed + "0>", kind<SplitNode<Desc, TableRef>>()},
      {"MassRecalibration", kind<lcms::LcmsCalibrationWorkflow<LCMSMap, LCMSMap>>()},
      {unnamed + "1>", kind<SplitNode<Table, Diag, Trafos>>()},
      {unnamed + "2>", kind<JoinNode<TagMatching, Trafos, Table>>()},
      {"MergeCalibrationData", kind<AlgorithmNode<lcms::MergeCalibrationDataNonTims<LCMSMap>, NoCacheMaker, false>>()},
      {"SplitScanMetaData", kind<SplitNode<Meta, Mobility>>()},
      {unnamed + "4>", kind<JoinNode<TagMatching, Desc, Meta, Diag, Mobility>>()},
      {"WriteCalibration", kind<AlgorithmNode<WriteCalibration, NoCacheMaker, false>>()},
      {unnamed + "5>", kind<JoinNode<TagMatching, Desc, Diag>>()},
      {"MakeReCalibrationResult", kind<AlgorithmNode<MakeReCalibrationResult, NoCacheMaker, false>>()},
      {unnamed + "6>", kind<JoinNode<TagMatching, Desc, Result, Table>>()},
      {unnamed + "7>", kind<SplitNode<Desc, TableRef>>()},
      {unnamed + "8>", kind<SplitNode<Table, Reference>>()},
      {"NoRecalibrationResult", kind<AlgorithmNode<MakeCalibrationResultNoRecalibration, NoCacheMaker, false>>()},
      {unnamed + "9>", kind<JoinNode<TagMatching, Desc, Result, Table>>()},
  };
  expectChildren(workflow.getChildNodes(), expected);
}

TEST(LcmsCalibrationHandlingGraph, EventsPoliciesAndParameters) {
  TopLevelWorkflow top{"Top"};
  auto& workflow = addNewChild<LcmsHandlingWorkflow>(top, "Calibration");
  std::set<std::string> expected = {"WriteCalibration.WriteCalibrationIoError"};
  // Taken from the child itself, so an event added to the mass recalibration needs no change here,
  // though its policy is then checked below. The cast to a reference throws if the child is no
  // workflow, which fails the test.
  for (std::string const& e : dynamic_cast<Workflow&>(workflow.getChildByName("MassRecalibration")).getEventList())
    expected.insert("MassRecalibration." + e);
  EXPECT_EQ(workflow.getEventList(), expected);
  EXPECT_EQ(workflow.getEventPolicy("WriteCalibration.WriteCalibrationIoError"), EventPolicy::AbortWorkflow);
  // The recalibration's own policies, untouched: all go on but the group-id mismatch.
  for (std::string const& e : expected) {
    // `rfind` with position 0 is a prefix test; it leaves out the writer's event, whose policy was
    // checked above.
    if (e.rfind("MassRecalibration.", 0) != 0) continue;
    EventPolicy const policy = e == "MassRecalibration.Calibration.ReferenceMZListsGroupIDMismatch" ? EventPolicy::AbortWorkflow
                                                                                                    : EventPolicy::Continue;
    EXPECT_EQ(workflow.getEventPolicy(e), policy) << e;
  }
  for (char const* node : {"DecideCalibrationPath", "MergeCalibrationData", "MakeReCalibrationResult", "NoRecalibrationResult"}) {
    EXPECT_TRUE(dynamic_cast<GenericNodeBase&>(workflow.getChildByName(node)).getEventList().empty()) << node;
  }

  ParameterSet const definition = workflow.getParameterDefinition();
  Parameter const* enable = definition.getParameterObject("DecideCalibrationPath.enableRecalibration");
  ASSERT_NE(enable, nullptr);
  // The tests that call `run` without setting parameters rely on this default to reach the
  // recalibration path.
  EXPECT_TRUE(boost::any_cast<bool>(enable->getValue()));
  EXPECT_NE(definition.getParameterObject("WriteCalibration.referenceMobilityCCSList"), nullptr);
  EXPECT_NE(definition.getParameterObject("MassRecalibration.Calibration.refMZ"), nullptr);
  std::vector<std::string> const keys = definition.getKeys();
  // Searches the whole key, so the parameter must not appear at any depth, the nested mass
  // recalibration included.
  EXPECT_TRUE(std::none_of(keys.begin(), keys.end(), [](std::string const& k) { return k.find("skip_computation") != std::string::npos; }));
  // The trailing dot makes each entry match the parameters of exactly that node and not those of a
  // node whose name merely begins the same.
  for (char const* node : {"MergeCalibrationData.", "MakeReCalibrationResult.", "NoRecalibrationResult.", "SplitScanMetaData."}) {
    EXPECT_TRUE(std::none_of(keys.begin(), keys.end(), [&](std::string const& k) { return k.rfind(node, 0) == 0; })) << node;
  }
}

// The two weights are 0.95 for the mass recalibration and 0.05 for the writer; reports of other
// nodes, such as the two sent first, are not passed on to the parent.
TEST(LcmsCalibrationHandlingGraph, ProgressAveragesMassRecalibrationAndWriter) {
  TopLevelWorkflow top{"Top"};
  auto& parent = addNewChild<ProgressParent>(top, "Ms");
  auto& workflow = addNewChild<LcmsHandlingWorkflow>(parent, "Calibration");
  Taggable item;
  // No item runs through the graph here, so the test itself sets the tag under the workflow's tag
  // string. The value is explicitly a std::size_t because boost::any keeps the exact type and a
  // plain 0 would be stored as an int.
  item.setTag(workflow.getTagString(), boost::any(std::size_t{0}));
  workflow.processProgressReport("MergeCalibrationData", item, 1.0);
  workflow.processProgressReport("NoRecalibrationResult", item, 1.0);
  EXPECT_TRUE(parent.reports.empty());
  workflow.processProgressReport("MassRecalibration", item, 1.0);
  workflow.processProgressReport("WriteCalibration", item, 1.0);
  ASSERT_FALSE(parent.reports.empty());
  EXPECT_EQ(parent.reports.front().first, "Calibration");
  // With the mass recalibration done and the writer not begun: 0.95 * 1.0 + 0.05 * 0.0 = 0.95. The
  // writer's report then adds the last 0.05.
  EXPECT_NEAR(parent.reports.front().second, 0.95, 1e-12);
  EXPECT_NEAR(parent.reports.back().second, 1.0, 1e-12);
}

}  // namespace
}  // namespace qarn::mavo_calibration::test
