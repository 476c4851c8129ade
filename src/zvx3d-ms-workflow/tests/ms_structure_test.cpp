// The graph of the LC-MS "Ms" as its constructor builds it: children and their kinds in creation
// order, generated names, the calibration handling inside it, events and policies, parameters,
// progress weights and the operations that the top-level workflow uses.
#include <zvx3d/zorvex_ms_nodes.hpp>
#include <zvx3d/zorvex_ms_workflow.hpp>

#include <cluster-deisotoping/parameters/cluster_processing_params.hpp>
#include <cluster-deisotoping/parameters/deisotoping_parameters.hpp>
#include <mavo/datatypes/taggable.hpp>
#include <mavo/nodes/add_new_child.hpp>
#include <mavo/nodes/function_node.hpp>
#include <mavo/nodes/i_continue_notifier.hpp>
#include <mavo/nodes/i_progress_report_receiver.hpp>
#include <mavo/nodes/internal/parameterized_body_handler.hpp>
#include <mavo/nodes/top_level_workflow.hpp>
#include <mavo/nodes/workflow.hpp>
#include <parameters/parameter_set.hpp>

#include <qarn/test_support/flow_test_nodes.hpp>
#include <qarn/test_support/ms_workflow_checks.hpp>
#include <qarn/test_support/progress_parent.hpp>
#include <qarn/test_support/workflow_children.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <functional>
#include <limits>
#include <set>
#include <stdexcept>
#include <string>
#include <typeinfo>
#include <utility>
#include <vector>

namespace {

using namespace qarn::mavo;
using qarn::test_support::Child;
using qarn::test_support::childNames;
using qarn::test_support::expectChildren;
using qarn::test_support::kind;
using qarn::test_support::ProgressParent;
using qarn::zvx::LcmsCalibrationHandling;
using qarn::zvx::ZorvexMsWorkflow;
namespace n = qarn::zvx::zvx3d_ms_nodes;

/// The keys of a body class's definition, sorted.
template <class Body>
std::vector<std::string> keysOf() {
  // Sorted because the tests compare this vector element by element with the one from keysUnder,
  // which is sorted the same way; the order in which a body declares its keys then doesn't matter.
  std::vector<std::string> keys = getDefaultParameterSet<Body>().getKeys();
  std::sort(keys.begin(), keys.end());
  return keys;
}

// GoogleTest builds a new fixture for each test, so the renames and extra connections one test
// makes in the graph never reach another. `top` has to stay declared before `ms`, whose
// initializer adds the child to it.
struct LcmsMsFixture : ::testing::Test {
  TopLevelWorkflow top{"Top"};
  ZorvexMsWorkflow& ms = addNewChild<ZorvexMsWorkflow>(top, "Ms");

  /// The keys of the whole tree below "Ms.<node>.", sorted, without that prefix.
  std::vector<std::string> keysUnder(std::string const& node) const {
    // The closing dot ends the node name, so a sibling whose name merely begins with `node` isn't
    // matched. `node` may itself be a path, such as "Calibration.DecideCalibrationPath".
    std::string const prefix = "Ms." + node + ".";
    std::vector<std::string> out;
    for (auto const& key : top.getParameterDefinition().getKeys()) {
      // rfind with start position 0 matches only at the front of the key. For node
      // "MakeSubsetRanges", the key "Ms.MakeSubsetRanges.rtLower" is kept as "rtLower"; a key that
      // has the prefix further in is passed over.
      if (key.rfind(prefix, 0) == 0) out.push_back(key.substr(prefix.size()));
    }
    std::sort(out.begin(), out.end());
    return out;
  }
};

// Other tests fetch unnamed joins by their generated names, for instance "<qarn::mavo::Node#5>"
// for the join before deisotoping. An unnamed child inserted earlier in the constructor would
// shift these numbers and break those lookups, so this list is the place to check first.
TEST_F(LcmsMsFixture, ChildrenInCreationOrderWithTheirNamesAndKinds) {
  using Description = n::Description;
  using Result = boost::mpl::vector<qarn::zvx::ZvxMsResult<qarn::zvx::FeatureFinder3d>>;
  // The generated names run from #0 to #7 without #1; the gap falls where "CalibrationResultNode"
  // stands. "Calibration" is one entry here because its own children are numbered separately, from
  // #0 again.
  expectChildren(ms, {
                         {"EntryTimeRecorder", kind<FunctionNode<Description, Description>>()},
                         {"ExitTimeRecorder", kind<FunctionNode<Result, Result>>()},
                         {"[NumberingNode]", kind<n::Numbering>()},
                         {"ReadMsData", kind<n::ReadMsDataNode>()},
                         {"<qarn::mavo::Node#0>", kind<n::ReaderJoin>()},
                         {"Calibration", kind<LcmsCalibrationHandling>()},
                         {"CalibrationResultNode", kind<n::CalibrationResultSplit>()},
                         {"<qarn::mavo::Node#2>", kind<n::CalibrationSplit>()},
                         {"<qarn::mavo::Node#3>", kind<n::DensityViewJoin>()},
                         {"DensityViewOutput", kind<n::DensityViewOutputNode>()},
                         {"MakeSubsetRanges", kind<n::SubsetRangesNode>()},
                         {"<qarn::mavo::Node#4>", kind<n::SubsetJoin>()},
                         {"ExtractLCMSMapSubset", kind<n::ExtractSubsetNode>()},
                         {"PrecursorInfoSource", kind<n::PrecursorInfoSourceNode>()},
                         {"Clustering", kind<n::ClusteringNode>()},
                         {"<qarn::mavo::Node#5>", kind<n::DeisotopingJoin>()},
                         {"ClusterDeisotoping", kind<n::DeisotopingNode>()},
                         {"<qarn::mavo::Node#6>", kind<n::FeatureFileJoin>()},
                         {"IsotopeClustersOutput", kind<n::FeatureWriterNode>()},
                         {"MiniFeatureConverter", kind<n::ConverterNode>()},
                         {"<qarn::mavo::Node#7>", kind<n::GatherJoin>()},
                         {"GatherZvxResult", kind<n::GatherNode>()},
                     });
}

// "Calibration" is the LC-MS calibration handling: its children under the names the keys and
// event paths use, the one policy it sets, and its generated names (the node renamed to
// "SplitScanMetaData" took #3 first).
TEST_F(LcmsMsFixture, CalibrationChildIsTheLcmsCalibrationHandling) {
  // A cast to a reference throws std::bad_cast when the child is of another kind, so the test ends
  // here instead of going on with a wrong node.
  auto& calibration = dynamic_cast<LcmsCalibrationHandling&>(ms.getChildByName("Calibration"));
  EXPECT_EQ(calibration.getParentNode(), &ms);
  EXPECT_EQ(childNames(calibration),
            (std::vector<std::string>{"EntryTimeRecorder", "ExitTimeRecorder", "[NumberingNode]", "DecideCalibrationPath",
                                      "<qarn::mavo::Node#0>", "MassRecalibration", "<qarn::mavo::Node#1>",
                                      "<qarn::mavo::Node#2>", "MergeCalibrationData", "SplitScanMetaData",
                                      "<qarn::mavo::Node#4>", "WriteCalibration", "<qarn::mavo::Node#5>",
                                      "MakeReCalibrationResult", "<qarn::mavo::Node#6>", "<qarn::mavo::Node#7>",
                                      "<qarn::mavo::Node#8>", "NoRecalibrationResult", "<qarn::mavo::Node#9>"}));
  // Event paths are relative to the workflow that is asked: `ms` takes "Calibration.…" without its
  // own name, whereas the parameter key read from `top` below starts with "Ms.".
  EXPECT_EQ(ms.getEventPolicy("Calibration.WriteCalibration.WriteCalibrationIoError"), EventPolicy::AbortWorkflow);
  EXPECT_EQ(keysUnder("Calibration.DecideCalibrationPath"), std::vector<std::string>{"enableRecalibration"});
  EXPECT_TRUE(top.getParameterDefinition().getParameterValue<bool>("Ms.Calibration.DecideCalibrationPath.enableRecalibration"));
}

TEST_F(LcmsMsFixture, EventsOfTheNodesAndThePoliciesSetHere) {
  // The expected set is put together node by node and then compared as a whole, so an event that
  // is missing and an event that is new both fail the test.
  std::set<std::string> expected;
  // The exceptions to the rule checked in the last loop: these four paths must continue, and any
  // other path outside "Calibration" must abort the workflow.
  std::set<std::string> const continuing = {"ReadMsData.ReferenceTransformatorMissing", "ReadMsData.EmptyLcmsMap",
                                            "ReadMsData.MassAcquisitionRangeVaries",
                                            "IsotopeClustersOutput.FeatureWriterError"};
  // Spelled out instead of being taken from the reader's class, so that adding, dropping or
  // renaming a reader event shows up here.
  for (char const* e : {"FileDoesntExist", "FileCannotOpen", "FileCannotWriteCache", "DataCorrupt",
                        "ReferenceTransformatorMissing", "EmptyLcmsMap", "LineSpectraMissing", "UnsuitableData",
                        "MassAcquisitionRangeVaries", "ReaderException"}) {
    expected.insert(std::string("ReadMsData.") + e);
  }
  std::set<std::string> precursorEvents;
  // getEventList adds bare event names to the set; the node name is put in front afterwards to
  // give the path as "Ms" reports it.
  qarn::zvx::PrecursorInfoSource::getEventList(precursorEvents);
  for (auto const& e : precursorEvents) expected.insert("PrecursorInfoSource." + e);
  std::set<std::string> deisotoping;
  qarn::algorithm::cluster_deisotoping::LcmsClusterDeisotoping<n::ClusterTable>::getEventList(deisotoping);
  // The names come from the same class the node is built on, so the comparison below would follow
  // a change there unnoticed. The fixed count makes such a change visible.
  EXPECT_EQ(deisotoping.size(), 16u);
  for (auto const& e : deisotoping) expected.insert("ClusterDeisotoping." + e);
  expected.insert("IsotopeClustersOutput.FeatureWriterError");
  std::set<std::string> densityView;
  qarn::zvx::DensityViewOutput::getEventList(densityView);
  for (auto const& e : densityView) expected.insert("DensityViewOutput." + e);
  // The calibration handling's events keep the policies it gives them.
  auto& calibration = dynamic_cast<Workflow&>(ms.getChildByName("Calibration"));
  std::set<std::string> calibrationEvents;
  for (auto const& e : calibration.getEventList()) calibrationEvents.insert("Calibration." + e);
  // The calibration events are taken from the child itself, so the later comparison would also
  // hold if that list came back empty. This checks that at least the known one is in it.
  EXPECT_EQ(calibrationEvents.count("Calibration.WriteCalibration.WriteCalibrationIoError"), 1u);
  expected.insert(calibrationEvents.begin(), calibrationEvents.end());
  EXPECT_EQ(ms.getEventList(), expected);

  for (auto const& path : expected) {
    if (calibrationEvents.count(path) != 0) {
      // Cuts the 12 characters of "Calibration." to get the path as the child knows it:
      // "Calibration.WriteCalibration.WriteCalibrationIoError" becomes
      // "WriteCalibration.WriteCalibrationIoError". Both workflows must then name the same policy.
      EXPECT_EQ(ms.getEventPolicy(path), calibration.getEventPolicy(path.substr(std::string("Calibration.").size()))) << path;
      continue;
    }
    EventPolicy const wanted = continuing.count(path) != 0 ? EventPolicy::Continue : EventPolicy::AbortWorkflow;
    EXPECT_EQ(ms.getEventPolicy(path), wanted) << path;
  }
}

TEST_F(LcmsMsFixture, ParameterDefinitionsOfTheNodesWithoutMobilityKeys) {
  for (char const* node : {"ExtractLCMSMapSubset", "PrecursorInfoSource", "MiniFeatureConverter", "GatherZvxResult"}) {
    EXPECT_TRUE(keysUnder(node).empty()) << node;
  }
  EXPECT_EQ(keysUnder("MakeSubsetRanges"), (std::vector<std::string>{"intensityLower", "intensityUpper", "mzLower",
                                                                     "mzUpper", "rtLower", "rtUpper"}));
  ParameterSet const definition = top.getParameterDefinition();
  // By default the upper retention-time bound is the largest double, so it cuts nothing off.
  EXPECT_EQ(definition.getParameterValue<double>("Ms.MakeSubsetRanges.rtUpper"), std::numeric_limits<double>::max());
  EXPECT_EQ(keysUnder("IsotopeClustersOutput"), (std::vector<std::string>{"allParameters", "enable", "writeRawPeaks"}));
  EXPECT_EQ(keysUnder("ReadMsData"), keysOf<qarn::io::mavo::ReadMsData>());
  EXPECT_EQ(keysUnder("Clustering"), keysOf<n::ClusteringBody>());
  // The comparison above would also pass with two empty lists; this rules that out.
  EXPECT_FALSE(keysUnder("Clustering").empty());
  EXPECT_EQ(keysUnder("DensityViewOutput"), keysOf<qarn::zvx::DensityViewOutput>());

  // Deisotoping declares the LC-MS variant of both records: none of the keys meant only for
  // ion-mobility data.
  namespace cd = qarn::algorithm::cluster_deisotoping;
  ParameterSet lcms("d");
  // Both records write into one set, because the node offers the keys of both side by side under
  // its own name.
  cd::DeisotopingParameters::getDef(lcms, false);
  cd::ClusterProcessingParams::getDef(lcms, false);
  ParameterSet ionMobility("d");
  cd::DeisotopingParameters::getDef(ionMobility, true);
  cd::ClusterProcessingParams::getDef(ionMobility, true);
  std::vector<std::string> wanted = lcms.getKeys();
  std::sort(wanted.begin(), wanted.end());
  std::vector<std::string> const deisotoping = keysUnder("ClusterDeisotoping");
  EXPECT_EQ(deisotoping, wanted);
  std::vector<std::string> onlyIonMobility = ionMobility.getKeys();
  std::sort(onlyIonMobility.begin(), onlyIonMobility.end());
  std::vector<std::string> missing;
  // set_difference needs both ranges sorted by the same order, hence the sorts before it. What is
  // left are the keys declared with `true` but not with `false`.
  std::set_difference(onlyIonMobility.begin(), onlyIonMobility.end(), wanted.begin(), wanted.end(),
                      std::back_inserter(missing));
  // Without such keys the loop below would run zero times and prove nothing.
  ASSERT_FALSE(missing.empty());
  for (auto const& key : missing) {
    EXPECT_EQ(std::find(deisotoping.begin(), deisotoping.end(), key), deisotoping.end()) << key;
  }

  // No key outside the calibration handling speaks of mobility, and none anywhere offers to skip
  // a body.
  for (auto const& key : definition.getKeys()) {
    // Tested before the `continue`, so this check covers the calibration keys too; only the
    // mobility check leaves them out.
    EXPECT_EQ(key.find("skip_computation"), std::string::npos) << key;
    if (key.rfind("Ms.Calibration.", 0) == 0) continue;
    std::string lower = key;
    // Lower case lets one search find "Mobility" and "mobility" alike. The parameter is an
    // unsigned char because std::tolower is undefined for negative values other than EOF.
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
    EXPECT_EQ(lower.find("mobility"), std::string::npos) << key;
  }
}

/// Reports 1.0 for one acquisition from every child of "Ms" that could report, in order;
/// returns the totals that "Ms" forwarded.
std::vector<double> reportAll(bool withoutRecalibration) {
  // Builds its own tree instead of using the fixture, since "Ms" needs a ProgressParent directly
  // above it to record what it forwards.
  TopLevelWorkflow top("Top");
  auto& parent = addNewChild<ProgressParent>(top, "ZvxWorkflow");
  auto& ms = addNewChild<ZorvexMsWorkflow>(parent, "Ms");
  if (withoutRecalibration) ms.noRecalibration();
  // Every report passes the throttle.
  auto now = std::chrono::steady_clock::now();
  // Each reading of the clock moves `now` on by one second, so the result doesn't depend on how
  // fast the test runs. The lambda holds `now` by reference, so reports may only be sent while
  // this function is running.
  ms.setClock([&now] { return now += std::chrono::seconds(1); });
  Taggable item;
  // The tag is stored under the name that "Ms" itself uses; all reports carry number 0 and so
  // count towards the same acquisition.
  item.setTag(ms.getTagString(), std::size_t{0});
  // The order matters, as the expected totals are running sums. Eleven nodes report but only five
  // totals are expected: a node without a share forwards nothing.
  for (char const* node : {"Calibration", "ReadMsData", "PrecursorInfoSource", "MakeSubsetRanges", "ExtractLCMSMapSubset",
                           "Clustering", "ClusterDeisotoping", "MiniFeatureConverter", "IsotopeClustersOutput",
                           "DensityViewOutput", "GatherZvxResult"}) {
    ms.processProgressReport(node, item, 1.0);
  }
  std::vector<double> totals;
  for (auto const& [sender, fraction] : parent.reports) {
    // The parent must see "Ms" as the sender, not the child that made the report.
    EXPECT_EQ(sender, "Ms");
    totals.push_back(fraction);
  }
  return totals;
}

TEST(LcmsMsProgress, GroupsAndWeightsWithAndWithoutRecalibration) {
  // "calibration" 0.3 x node 1.0; "ms" 0.7 x (0.4, 0.05, 0.2, 0.35); the other nodes carry no
  // share. Both ways the sub-workflow ends at 1.0.
  struct Case {
    bool withoutRecalibration;
    std::vector<double> totals;
  };
  // With recalibration: 0.3, then 0.3 + 0.7 x 0.4 = 0.58, + 0.7 x 0.05 = 0.615, + 0.7 x 0.2 =
  // 0.755, + 0.7 x 0.35 = 1.0. Without it the calibration group weighs 0 and "ms" weighs 1, giving
  // 0.4, 0.45, 0.65 and 1.0; the calibration report is still forwarded, as the leading 0.0.
  for (Case const& c : {Case{false, {0.3, 0.58, 0.615, 0.755, 1.0}}, Case{true, {0.0, 0.4, 0.45, 0.65, 1.0}}}) {
    std::vector<double> const totals = reportAll(c.withoutRecalibration);
    // Has to stop the test on a mismatch, because the loop below indexes both vectors with the
    // same `i`.
    ASSERT_EQ(totals.size(), c.totals.size()) << c.withoutRecalibration;
    for (std::size_t i = 0; i < totals.size(); ++i) EXPECT_NEAR(totals[i], c.totals[i], 1e-9) << i;
  }
}

TEST_F(LcmsMsFixture, OperationsOfTheTopLevelWorkflowReachTheirNodes) {
  // Port 0 feeds the second split; port 1 (the map) the density-view and subset joins.
  auto& split = dynamic_cast<n::CalibrationResultSplit&>(ms.getChildByName("CalibrationResultNode"));
  // Counted on the graph as constructed, before the helper below is given the workflow.
  EXPECT_EQ(split.outputPort<1>().edgeCount, 2u);
  qarn::test_support::expectOperationsReachTheirNodes<n::CalibrationResultSplit, n::DeisotopingNode>(top, ms);
  // The join before deisotoping has no other successor: the in-place condition holds.
  auto& deisotopingJoin = dynamic_cast<n::DeisotopingJoin&>(ms.getChildByName("<qarn::mavo::Node#5>"));
  // A second edge on this port would make deisotoping work read-only instead of in place, which
  // the run tests show by adding a collector to the same join.
  EXPECT_EQ(deisotopingJoin.outputPort<0>().edgeCount, 1u);
}

TEST_F(LcmsMsFixture, ChildrenFoundByNameMustHaveTheirKind) {
  qarn::test_support::expectRenamedCalibrationResultNodeRefused(top, ms);
  // The real node gives up its name first, so that "ClusterDeisotoping" then belongs to one child
  // only, the clustering node. The lookup by name succeeds and it is the cast to the expected kind
  // that must fail.
  ms.getChildByName("ClusterDeisotoping").setNodeName("Deisotoping");
  ms.getChildByName("Clustering").setNodeName("ClusterDeisotoping");
  EXPECT_THROW(ms.getMsFeaturesNode(), std::bad_cast);
  // Now no child has the name at all, so the lookup itself must throw. The exception type is left
  // open here, unlike the std::bad_cast for a child of the wrong kind.
  ms.getChildByName("ClusterDeisotoping").setNodeName("Gone");
  EXPECT_ANY_THROW(ms.getMsFeaturesNode());
}

}  // namespace
