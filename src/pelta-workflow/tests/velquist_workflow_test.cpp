// The 4D workflow "PeltaWorkflow": its nodes and keys, its progress weights, and runs over
// generated acquisitions with a stand-in for the MS sub-workflow.

#include "four_d_key_cases.hpp"
#include "velquist_stand_ins.hpp"

#include <qarn/test_support/log_capture.hpp>

#include <mavo/nodes/chunk_producer_algorithm_node.hpp>
#include <mavo/nodes/i_progress_report_receiver.hpp>

#include <io/mavo/algorithms/tims_quelf_input_algo.hpp>

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <limits>
#include <set>
#include <string>
#include <vector>

namespace {

using namespace pelta_test;
using qarn::io::calibration::CalibrationStateSelector;
using qarn::zvx::ZorvexCompound;
using qarn::zvx::pelta::progressWeights;
using CompoundTypes = boost::mpl::vector<ZorvexCompound>;
using MsmsSourceNode = ChunkProducerAlgorithmNode<qarn::io::mavo::TimsQuelfInputAlgo>;

// Checks the 4D workflow with StandInMs and StandInAssignment in place of its MS1 stage and its
// assignment body, so the MS1 result is whatever a test prepared. The early tests construct the
// workflow and look at its nodes, its parameter definition and its progress arithmetic without
// running the graph. The later ones use PeltaRun, which sends analyses through the connected graph
// and gathers the compounds. What links a test to the graph is the static object behind
// preparedMs1Result: it has to be filled before the run, because StandInMs copies it for each
// analysis that passes, and it keeps its content from one test to the next.
std::vector<std::string> childNames(Workflow const& workflow) {
  std::vector<std::string> names;
  for (Node const* child : workflow.getChildNodes()) names.push_back(child->getNodeName());
  return names;
}

TEST(PeltaWorkflow, HasItsNodesInCreationOrderAndHandsOutTheReadersLimiter) {
  TopLevelWorkflow top("Top");
  auto& pelta = addNewChild<StandInVelquist>(top, "PeltaWorkflow");
  // The names come in the order in which the workflow creates its children, so moving, adding or
  // removing a node changes this list. The node without a name of its own appears under a
  // generated, numbered one.
  EXPECT_EQ(childNames(pelta), (std::vector<std::string>{"EntryTimeRecorder", "ExitTimeRecorder", "[NumberingNode]", "Ms",
                                                         "<qarn::mavo::Node#0>", "PrepareMsmsExtraction", "DecideMsms", "Msms",
                                                         "RepeatMs1Result", "FeatureMsmsAssignment"}));
  // StandInMs stores the limit it was constructed with, which makes the value chosen by the
  // workflow readable here.
  EXPECT_EQ(dynamic_cast<StandInMs&>(pelta.getMsWorkflow()).limit, 1u) << "one analysis at a time";
  auto& msms = dynamic_cast<Workflow&>(pelta.getChildByName("Msms"));
  Node* reader = &msms.getChildByName("MsmsSource");
  // The inner cast throws std::bad_cast if the limiter is not the reader's node type. Both sides
  // are then compared as Node pointers, since addresses of different base classes of one object
  // may differ.
  EXPECT_EQ(dynamic_cast<Node*>(&dynamic_cast<MsmsSourceNode&>(pelta.getMsmsLimiterNode())), reader);
  EXPECT_TRUE(pelta.getEventList().count("Msms.MsmsSource.NoPrecursors") == 1) << "child events pass up unrenamed";
}

TEST(PeltaWorkflow, DeclaresTheThirteenKeysInOrderWithTheirDefaults) {
  TopLevelWorkflow top("Top");
  addNewChild<StandInVelquist>(top, "PeltaWorkflow");
  ParameterSet const definition = top.getParameterDefinition();
  struct Default {
    char const* key;
    boost::any value;
    char const* description;
  };
  // The upper RT default of 1e11 seconds is more than 3000 years, so by default the range has no
  // practical upper end.
  std::vector<Default> const defaults = {
      {"rawMassTolerance", 0.05, "absolute mz tolerance before calibration"},
      {"rawMassToleranceUnit", std::string("Da"), "unit for rawMassTolerance (Da or ppm)"},
      {"referenceMassLists", std::vector<std::vector<double>>(), "reference mass lists that are tried automatically"},
      {"calibrantIntensityThreshold", 0.0, "intensity threshold for matching calibrant peaks"},
      {"enableLockMass", false, "set to enable lock mass calibration"},
      {"lockMass", 0.0, "mz value for lock mass calibration"},
      {"enableMobilityCalibration", false, "set to enable mobility calibration"},
      {"referenceMobilityMassList", std::vector<double>(), "reference mass list that is used to find mobility calibrants"},
      {"referenceMobilityCCSList", std::vector<double>(),
       "reference CCS list that is used to find mobility calibrants and recalibrate CCS values"},
      {"referenceMobilityChargeList", std::vector<int>(), "reference charge list that is used for CCS recalibration"},
      {"rtMinInSeconds", 0.0, "Lower RT value for read range"},
      {"rtMaxInSeconds", 1e11, "Upper RT value for read range"},
      {"massToleranceUnit", std::string("Da"), "unit for mass tolerance (Da or ppm)"},
  };
  auto const own = definition.findParameterSet("PeltaWorkflow");
  ASSERT_TRUE(own);
  std::vector<std::string> ownKeys;
  // The list also holds the keys of the child sets under dotted paths, such as
  // "Ms.ReadTimsData.rtMinInSeconds"; a name without a dot belongs to the workflow itself.
  for (std::string const& key : own->getKeys()) {
    if (key.find('.') == std::string::npos) ownKeys.push_back(key);
  }
  std::vector<std::string> expectedKeys;
  for (auto const& d : defaults) expectedKeys.push_back(d.key);
  // A multiset keeps duplicates, so a key listed twice fails the comparison as surely as a missing
  // or an extra one.
  std::multiset<std::string> const got(ownKeys.begin(), ownKeys.end());
  EXPECT_EQ(got, std::multiset<std::string>(expectedKeys.begin(), expectedKeys.end())) << "exactly these keys of its own";
  for (auto const& d : defaults) {
    Parameter const* p = definition.getParameterObject(std::string("PeltaWorkflow.") + d.key);
    ASSERT_NE(p, nullptr) << d.key;
    EXPECT_EQ(text(p->getValue()), text(d.value)) << d.key;
    EXPECT_EQ(p->getDescription(), d.description) << d.key;
    EXPECT_FALSE(p->isRequired()) << d.key;
    EXPECT_FALSE(p->isHidden()) << d.key;
  }
}

// Setting a 4D key sets every one of its targets, which are hidden; without user settings the
// targets start from the 4D defaults, not from the children's own.
TEST(PeltaWorkflow, EachKeySetsItsTargetsWhichAreHiddenAndStartFromTheWorkflowsDefaults) {
  TopLevelWorkflow top("Top");
  addNewChild<StandInVelquist>(top, "PeltaWorkflow");
  // This definition stays untouched and supplies the defaults, while the values are set on
  // separate copies below. StandInMs declares other defaults on purpose of this check: its
  // ReadTimsData.rtMinInSeconds starts at 5.0, for example, but has to show the workflow's 0.0
  // here.
  ParameterSet const defaults = top.getParameterDefinition();
  for (KeyCase const& c : keyCases()) {
    boost::any const ownDefault = defaults.getParameterObject("PeltaWorkflow." + c.key)->getValue();
    for (std::string const& target : c.targets) {
      Parameter const* p = defaults.getParameterObject("PeltaWorkflow." + target);
      ASSERT_NE(p, nullptr) << target;
      EXPECT_TRUE(p->isHidden()) << target;
      EXPECT_EQ(text(p->getValue()), text(ownDefault)) << target << " starts from the default of " << c.key;
    }
    // Taken anew for each key, so the targets can hold the case's value only through the key set
    // in the next statement.
    ParameterSet set = top.getParameterDefinition();
    set.setParameterValue("PeltaWorkflow." + c.key, c.value);
    for (std::string const& target : c.targets) {
      EXPECT_EQ(text(set.getParameterObject("PeltaWorkflow." + target)->getValue()), text(c.value)) << c.key << " -> " << target;
    }
  }
}

TEST(PeltaWorkflow, FixesAndHidesTheCalibrantResolutionAndTheLockMassTolerances) {
  TopLevelWorkflow top("Top");
  addNewChild<StandInVelquist>(top, "PeltaWorkflow");
  ParameterSet const definition = top.getParameterDefinition();
  struct Fixed {
    char const* key;
    boost::any value;
  };
  // StandInMs declares each of these four keys with another value (resolution 5000, minIntensity
  // 10, massTolerance 1.0 and the unit ppm), so a match proves that the workflow has replaced it.
  for (Fixed const& f : {Fixed{"Ms.Calibration.ReadTimsCalibrants.resolution", 15000.0},
                         Fixed{"Ms.Calibration.MassRecalibration.LockMassCalibration.minIntensity", 0},
                         Fixed{"Ms.Calibration.MassRecalibration.LockMassCalibration.massTolerance", 0.05},
                         Fixed{"Ms.Calibration.MassRecalibration.LockMassCalibration.massToleranceUnit", std::string("Da")}}) {
    Parameter const* p = definition.getParameterObject(std::string("PeltaWorkflow.") + f.key);
    ASSERT_NE(p, nullptr) << f.key;
    EXPECT_TRUE(p->isHidden()) << f.key;
    // The fixed values have to count as set, and not merely as defaults that happen to be equal.
    EXPECT_TRUE(p->isSet()) << f.key;
    EXPECT_EQ(text(p->getValue()), text(f.value)) << f.key;
  }
  Parameter const* area = definition.getParameterObject("PeltaWorkflow.Msms.MsmsSource.useAreaAsIntensity");
  ASSERT_NE(area, nullptr);
  EXPECT_TRUE(boost::any_cast<bool>(area->getValue()));
  EXPECT_FALSE(area->isHidden());
}

TEST(PeltaWorkflow, ProgressWeightsFollowTheCountsAndStayDefinedWithoutAny) {
  constexpr std::uint64_t huge = std::numeric_limits<std::uint64_t>::max();
  struct Case {
    std::uint64_t ms;
    std::uint64_t msms;
    double msWeight;
    double quelfWeight;
  };
  // Each weight is the count's share of the sum: 1 and 3 give 1/4 and 3/4. Two zero counts have no
  // share, as 0/0 would be NaN, so the whole weight goes to ms. The pair of largest values guards
  // against adding in 64-bit integers: that sum would wrap to just below one count and give
  // weights near 1.0 instead of 0.5.
  for (Case const& c : {Case{100, 0, 1.0, 0.0}, Case{1, 3, 0.25, 0.75}, Case{0, 0, 1.0, 0.0}, Case{0, 7, 0.0, 1.0},
                        Case{huge, huge, 0.5, 0.5}, Case{3, 1, 0.75, 0.25}}) {
    auto const w = progressWeights(c.ms, c.msms);
    EXPECT_DOUBLE_EQ(w.ms, c.msWeight) << c.ms << ", " << c.msms;
    EXPECT_DOUBLE_EQ(w.quelf, c.quelfWeight) << c.ms << ", " << c.msms;
    EXPECT_FALSE(std::isnan(w.ms) || std::isnan(w.quelf));
  }
  TopLevelWorkflow top("Top");
  auto& pelta = addNewChild<StandInVelquist>(top, "PeltaWorkflow");
  // The workflow takes the counts through setFrameNumbers, and the trace line shows that it
  // arrives at the same weights as the free function for 1 and 3.
  std::string const log = qarn::test_support::capturedLog([&] { pelta.setFrameNumbers(1, 3); });
  EXPECT_EQ(qarn::test_support::linesOf(log, "TRACE", "qarn.pelta.VelquistWorkflow"),
            "Setting weights for ms = 0.25 and quelf = 0.75 for progress reporting\n");
  // Two zero counts are a valid call and must not throw.
  EXPECT_NO_THROW(pelta.setFrameNumbers(0, 0));
}

/// Keeps the fractions the workflow passes up.
class ProgressRecorder : public qarn::mavo::IProgressReportReceiver {
public:
  // Keeps only the fraction, in order of arrival; the reporting node's name and the item are
  // ignored.
  void processProgressReport(std::string const&, qarn::mavo::Taggable const&, double fraction) override {
    fractions.push_back(fraction);
  }
  std::vector<double> fractions;
};

// "Ms" reports into group "ms", "Msms" into group "quelf", each group weighted by the counts.
TEST(PeltaWorkflow, ReportsTheProgressOfMsAndMsmsInTheirGroupsWeightedByTheCounts) {
  struct Case {
    std::uint64_t ms;
    std::uint64_t msms;
    double afterMs;  // total once "Ms" has finished the analysis
  };
  // The total is the sum of weight times fraction over the two groups. With counts 1 and 3, a
  // finished "Ms" gives 0.25 * 1.0 = 0.25, and a finished "Msms" adds 0.75 to reach 1.0. With 0
  // and 4 the finished "Ms" adds nothing, so the first report is 0.0.
  for (Case const& c : {Case{1, 3, 0.25}, Case{100, 0, 1.0}, Case{0, 0, 1.0}, Case{0, 4, 0.0}}) {
    TopLevelWorkflow top("Top");
    auto& pelta = addNewChild<StandInVelquist>(top, "PeltaWorkflow");
    ProgressRecorder up;
    pelta.setProgressReceiver(&up);
    auto clock = std::chrono::steady_clock::now();
    // The workflow reads this variable in place of the real time, so the test can move the clock
    // without waiting.
    pelta.setClock([&clock] { return clock; });
    pelta.setFrameNumbers(c.ms, c.msms);
    ItemOf<boost::mpl::vector<MsInputInfo>> item(std::make_tuple(std::make_shared<MsInputInfo>()));
    // No item passes through the graph in this test, so the tag that identifies the analysis is
    // set by hand, under the workflow's own tag string and with index 0.
    item.setTag(pelta.getTagString(), std::size_t{0});
    pelta.processProgressReport("Ms", item, 1.0);
    // Puts a full second between the two reports, so the outcome does not depend on how fast the
    // test runs.
    clock += std::chrono::seconds(1);
    pelta.processProgressReport("Msms", item, 1.0);
    // Both reports must have come through before the two elements are read by index.
    ASSERT_EQ(up.fractions.size(), 2u) << c.ms << ", " << c.msms;
    EXPECT_DOUBLE_EQ(up.fractions[0], c.afterMs) << c.ms << ", " << c.msms;
    EXPECT_DOUBLE_EQ(up.fractions[1], 1.0) << c.ms << ", " << c.msms;
  }
}

/// "PeltaWorkflow" with the stand-in "Ms" between a source of analyses and a compound collector.
struct PeltaRun {
  // Declared first because the references below are bound to children that are created inside it.
  TopLevelWorkflow top{"Top"};
  ItemSource<boost::mpl::vector<MsInputInfo>>& source;
  StandInVelquist& pelta;
  ReleasingCollector<CompoundTypes>& out;

  // Creates the three children, connects them, and only then takes the definition, which by that
  // time contains the keys of the whole graph.
  explicit PeltaRun(std::vector<MsInputInfo> const& analyses)
      : source(addNewChild<ItemSource<boost::mpl::vector<MsInputInfo>>>(top, "Input", items(analyses))),
        pelta(addNewChild<StandInVelquist>(top, "PeltaWorkflow")),
        out(addNewChild<ReleasingCollector<CompoundTypes>>(top, "Out")) {
    ports_details::makeEdge<0, 0>(&source, &pelta);
    ports_details::makeEdge<0, 0>(&pelta, &out);
    ParameterSet definition = top.getParameterDefinition();
    fillRequired(definition);
    top.setParameters(definition);
    // Without releases the reader would stop at its in-flight number of precursors; this budget is
    // too large for a generated acquisition to exhaust.
    out.releaseInto(pelta.getMsmsLimiterNode().decrement_port(), 1L << 40);
  }
  // Gives each item its own copy of the description, so a caller may pass a temporary list.
  static std::vector<ItemOf<boost::mpl::vector<MsInputInfo>>> items(std::vector<MsInputInfo> const& analyses) {
    std::vector<ItemOf<boost::mpl::vector<MsInputInfo>>> made;
    for (auto const& info : analyses) made.emplace_back(std::make_tuple(std::make_shared<MsInputInfo>(info)));
    return made;
  }
  void run() {
    top.startExecution();
    top.joinAndMaybeRethrow();
  }
  // The pointers do not own the compounds. These live in the items that the collector holds, so
  // the result must not be used after the PeltaRun is gone.
  std::vector<ZorvexCompound const*> compounds() const {
    std::vector<ZorvexCompound const*> found;
    for (auto const& item : out.items()) found.push_back(std::get<0>(item.getData()).get());
    return found;
  }
};

// Every precursor of the analysis becomes one compound with its own record, joined with the MS1
// result of its analysis (here: the features of the assignment map).
TEST(PeltaWorkflow, EveryPrecursorBecomesOneCompoundWithItsOwnRecord) {
  Store store;
  MsInputInfo const info = describe(store);
  ASSERT_GT(info.numberPrecursors, 0u);
  Ms1Result& result = preparedMs1Result();
  // Clears what an earlier test may have left in the shared result.
  result = Ms1Result();
  // Each row gets its own index as ID, because StandInAssignment looks up a feature by passing the
  // assigned ID to getRow.
  for (std::uint64_t id = 0; id < 3; ++id) {
    qarn::zvx::MiniFeature4d row;
    row.get<qarn::algorithm::tags::ID>() = id;
    result.featureTable.push_back(row);
  }
  unsigned long const first = store.result.truth.precursors.front().id;
  // Only the first precursor gets an entry, with two feature IDs. The others are not in the map,
  // so StandInAssignment returns early for them and leaves their feature lists empty.
  result.precursorAssignments[first] = {2, 0};
  PeltaRun run({info});
  run.run();
  ASSERT_FALSE(run.top.wasAborted());
  auto const compounds = run.compounds();
  ASSERT_EQ(compounds.size(), store.precursorCount());
  std::set<unsigned long> numbers;
  for (ZorvexCompound const* c : compounds) {
    numbers.insert(c->precursorInfo.number);
    EXPECT_EQ(c->compoundList.adductName, "+H");
    // The first precursor must arrive with rows 2 and 0, hence two features, and the rest with
    // none. A record joined to the wrong precursor would show up as a wrong count.
    EXPECT_EQ(c->assignedFeatures4d.size(), c->precursorInfo.number == first ? 2u : 0u) << c->precursorInfo.number;
  }
  EXPECT_EQ(numbers.size(), compounds.size()) << "each compound has its own precursor";
}

TEST(PeltaWorkflow, AnAnalysisWithoutPrecursorsGivesNoCompound) {
  Store store;
  MsInputInfo info = describe(store);
  // Only the description says zero; the generated acquisition itself is unchanged. DecideMsms goes
  // by this count, so the reader gets no item from this analysis.
  info.numberPrecursors = 0;
  preparedMs1Result() = Ms1Result();
  PeltaRun run({info});
  // The capture surrounds the run alone, so messages from building the graph do not reach the
  // checks below.
  std::string const log = qarn::test_support::capturedLog([&] { run.run(); });
  EXPECT_FALSE(run.top.wasAborted());
  EXPECT_TRUE(run.compounds().empty());
  EXPECT_EQ(qarn::test_support::linesOf(log, "DEBUG", "qarn.pelta.DecideMsms"),
            "No MSMS precursors to be retrieved for '" + info.fileName + "'\n");
  // A store without MS/MS is normal: one INFO line, and no warning about the item that ends there.
  EXPECT_EQ(qarn::test_support::linesOf(log, "INFO ", "qarn.pelta.DecideMsms"),
            "'" + info.fileName + "' holds no MS/MS precursors: its features come from the MS1 frames alone.\n");
  EXPECT_EQ(qarn::test_support::linesOf(log, "WARN ", "Top"), "") << log;
}

// The MS/MS branch reads with the MS1 result's calibration state: a state the acquisition lacks
// makes the reader fail when it comes from the MS1 result, and is dropped when only the
// analysis's description carried it.
TEST(PeltaWorkflow, TheMsmsBranchReadsWithTheMs1ResultsCalibrationStateOnly) {
  Store store;
  MsInputInfo const plain = describe(store);
  MsInputInfo withState = plain;
  // Names a state that the generated acquisition does not hold, so opening it for reading fails if
  // this selector gets as far as the reader.
  withState.calibrationStateSelector = CalibrationStateSelector::useByUUID("no-such-state");
  struct Case {
    char const* what;
    MsInputInfo info;
    bool resultHasState;
    bool aborted;
  };
  // In the first case PrepareMsmsExtraction clears the description's selector because the MS1
  // result has none, and the reader opens normally. In the second the selector comes from the
  // result and reaches the reader, which aborts the run.
  for (Case const& c : {Case{"description only", withState, false, false}, Case{"MS1 result", plain, true, true}}) {
    // The result is shared between runs, so it is reset for each case before the selector is
    // added.
    preparedMs1Result() = Ms1Result();
    if (c.resultHasState) preparedMs1Result().calibrationResult.calibrationStateSelector = CalibrationStateSelector::useByUUID("no-such-state");
    PeltaRun run({c.info});
    run.run();
    EXPECT_EQ(run.top.wasAborted(), c.aborted) << c.what;
    // The abort happens on opening, before a precursor is read, so there are no partial results:
    // either no compound or one per precursor.
    EXPECT_EQ(run.compounds().size(), c.aborted ? 0u : store.precursorCount()) << c.what;
    if (c.aborted) {
      auto const events = drainEvents(run.top);
      ASSERT_FALSE(events.empty());
      // The file itself exists here; a calibration state that cannot be found is reported through
      // the same event as a file that cannot be opened. The event name carries the path of nodes
      // down to the reader.
      EXPECT_EQ(events.front(), "PeltaWorkflow.Msms.MsmsSource.FileCannotOpen");
    }
  }
}

}  // namespace
