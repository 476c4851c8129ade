// The graph of "Ms" as its constructor builds it: children and their kinds in creation order,
// generated names, events and policies, parameters, progress weights and the operations that
// the top-level workflow uses.
#include <pelta/velquist_ms_nodes.hpp>
#include <pelta/velquist_ms_workflow.hpp>

#include <cluster-deisotoping/parameters/cluster_processing_params.hpp>
#include <cluster-deisotoping/parameters/deisotoping_parameters.hpp>
#include <mavo/datatypes/taggable.hpp>
#include <mavo/nodes/add_new_child.hpp>
#include <mavo/nodes/function_node.hpp>
#include <mavo/nodes/i_progress_report_receiver.hpp>
#include <mavo/nodes/top_level_workflow.hpp>
#include <mavo/nodes/workflow.hpp>
#include <parameters/parameter_set.hpp>

#include <boost/any.hpp>
#include <qarn/test_support/flow_test_nodes.hpp>
#include <qarn/test_support/ms_workflow_checks.hpp>
#include <qarn/test_support/progress_parent.hpp>
#include <qarn/test_support/workflow_children.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <set>
#include <stdexcept>
#include <string>
#include <typeinfo>
#include <utility>
#include <vector>

namespace {

using namespace qarn::mavo;
using qarn::test_support::Child;
using qarn::test_support::expectChildren;
using qarn::test_support::kind;
using qarn::test_support::ProgressParent;
using namespace qarn::zvx::pelta;
namespace n = qarn::zvx::pelta::ms_nodes;

// Each test gets a fresh graph. The member order matters: "Top" must exist before "Ms" is added to
// it, and `ms` only refers to the child that `top` holds.
struct MsFixture : ::testing::Test {
  TopLevelWorkflow top{"Top"};
  VelquistMsWorkflow& ms = addNewChild<VelquistMsWorkflow>(top, "Ms", std::uint64_t{1});
};

// Pins names, kinds and order together. The two recorders lead the list because the base class has
// made them before the constructor body adds "Buffer". The numbers in the generated names rise
// with creation order, so adding, removing or moving a child can rename the unnamed ones behind it
// and break this list.
TEST_F(MsFixture, ChildrenInCreationOrderWithTheirNamesAndKinds) {
  using Description = n::Description;
  using Result = boost::mpl::vector<qarn::zvx::ZvxMsResult<qarn::zvx::FeatureFinder4d>>;
  expectChildren(ms, {
                         {"EntryTimeRecorder", kind<FunctionNode<Description, Description>>()},
                         {"ExitTimeRecorder", kind<FunctionNode<Result, Result>>()},
                         {"Buffer", kind<n::Buffer>()},
                         {"<qarn::mavo::Node#0>", kind<n::Limiter>()},
                         {"[NumberingNode]", kind<n::Numbering>()},
                         {"Calibration", kind<CalibrationHandlingWorkflow>()},
                         {"CalibrationResultNode", kind<n::CalibrationResultSplit>()},
                         {"<qarn::mavo::Node#2>", kind<n::CalibrationSplit>()},
                         {"<qarn::mavo::Node#3>", kind<n::ReaderJoin>()},
                         {"ReadTimsData", kind<n::ReadTimsDataNode>()},
                         {"PrecursorInfoSource", kind<n::PrecursorInfoSourceNode>()},
                         {"Clustering", kind<n::ClusteringNode>()},
                         {"<qarn::mavo::Node#4>", kind<n::DeisotopingJoin>()},
                         {"ClusterDeisotoping", kind<n::DeisotopingNode>()},
                         {"<qarn::mavo::Node#5>", kind<n::FeatureFileJoin>()},
                         {"IsotopeClustersOutput", kind<n::FeatureWriterNode>()},
                         {"MiniFeatureConverter", kind<n::ConverterNode>()},
                         {"<qarn::mavo::Node#6>", kind<n::GatherJoin>()},
                         {"GatherPeltaResult", kind<n::GatherNode>()},
                     });
  // The limit is the 1 passed by the fixture; the constructor gives the same value to the limiter
  // node.
  EXPECT_EQ(ms.getAnalysisLimit(), 1u);
}

// "Calibration" is the ion-mobility calibration handling; its own graph is tested with it.
TEST_F(MsFixture, CalibrationChildIsTheIonMobilityCalibrationHandling) {
  // A child of another kind makes this reference cast throw, which fails the test before any name
  // is checked.
  auto& calibration = dynamic_cast<CalibrationHandlingWorkflow&>(ms.getChildByName("Calibration"));
  // The nodes of both calibration paths exist in every graph; which of them work is settled per
  // analysis during a run, so all are expected here.
  for (char const* name : {"DecideCalibrationPath", "ReadTimsCalibrants", "MassRecalibration", "MergeCalibrationData",
                           "WriteCalibration", "MakeReCalibrationResult", "NoRecalibrationResult", "DummyMetadataNode"}) {
    // A missing name is reported without ending the loop, so one run lists every absent child.
    EXPECT_NO_THROW(calibration.getChildByName(name)) << name;
  }
  EXPECT_EQ(calibration.getParentNode(), &ms);
}

// The expected set is built from all children and compared as a whole. An event that a node gains
// or loses therefore fails here until the lists below are adapted.
TEST_F(MsFixture, EventsOfTheNodesAndThePoliciesSetHere) {
  std::set<std::string> expected;
  for (char const* e : {"FileDoesntExist", "FileCannotOpen", "DataCorrupt", "FrameDataMissing", "UnsuitableData",
                        "MassAcquisitionRangeVaries", "ReaderException", "ProcessFramesError", "InvalidParameters"}) {
    expected.insert(std::string("ReadTimsData.") + e);
  }
  for (char const* e : {"DataCorrupt", "FileCannotOpen", "ReaderException", "InvalidParameters"}) {
    expected.insert(std::string("PrecursorInfoSource.") + e);
  }
  std::set<std::string> deisotoping;
  qarn::algorithm::cluster_deisotoping::LcmsClusterDeisotoping<n::ClusterTable>::getEventList(deisotoping);
  // The names come from the algorithm itself, so the comparison below would follow any change to
  // them unnoticed; the fixed count makes an added or removed event show up.
  EXPECT_EQ(deisotoping.size(), 16u);
  for (auto const& e : deisotoping) expected.insert("ClusterDeisotoping." + e);
  expected.insert("IsotopeClustersOutput.FeatureWriterError");
  // The calibration handling's events keep the policies it gives them.
  auto& calibration = dynamic_cast<Workflow&>(ms.getChildByName("Calibration"));
  std::set<std::string> calibrationEvents;
  for (auto const& e : calibration.getEventList()) calibrationEvents.insert("Calibration." + e);
  // Without this check an empty list from the calibration child would add nothing to the
  // expectation, and its part of the test would hold trivially.
  EXPECT_FALSE(calibrationEvents.empty());
  expected.insert(calibrationEvents.begin(), calibrationEvents.end());
  EXPECT_EQ(ms.getEventList(), expected);

  for (auto const& path : expected) {
    if (calibrationEvents.count(path) != 0) {
      // Cutting off the 12 characters of "Calibration." gives the path as the child knows it, so
      // both levels are asked about the same event.
      EXPECT_EQ(ms.getEventPolicy(path), calibration.getEventPolicy(path.substr(std::string("Calibration.").size()))) << path;
      continue;
    }
    // Aborting is the expected policy unless the event is one of the two exceptions. That includes
    // reader events such as "InvalidParameters" and "ProcessFramesError", for which the
    // constructor sets no policy explicitly.
    EventPolicy wanted = EventPolicy::AbortWorkflow;
    if (path == "ReadTimsData.MassAcquisitionRangeVaries" || path == "IsotopeClustersOutput.FeatureWriterError") {
      wanted = EventPolicy::Continue;
    }
    EXPECT_EQ(ms.getEventPolicy(path), wanted) << path;
  }
}

TEST_F(MsFixture, ParameterDefinitionsOfTheNodes) {
  ParameterSet const definition = top.getParameterDefinition();
  std::vector<std::string> const keys = definition.getKeys();
  // Returns the keys below a node with the prefix removed, in the order of getKeys: for
  // "Ms.ClusterDeisotoping.", the key "Ms.ClusterDeisotoping.timsOutputRawData" becomes
  // "timsOutputRawData".
  auto under = [&](std::string const& prefix) {
    std::vector<std::string> out;
    for (auto const& key : keys) {
      // Searching backwards from position 0 can match only at the start, so a prefix found in the
      // middle of a key does not count.
      if (key.rfind(prefix, 0) == 0) out.push_back(key.substr(prefix.size()));
    }
    return out;
  };
  EXPECT_TRUE(under("Ms.MiniFeatureConverter.").empty());
  EXPECT_TRUE(under("Ms.GatherPeltaResult.").empty());
  // Looks through the keys of the whole definition, not just those of one node.
  EXPECT_TRUE(std::none_of(keys.begin(), keys.end(),
                           [](std::string const& key) { return key.find("skip_computation") != std::string::npos; }));
  EXPECT_EQ(under("Ms.IsotopeClustersOutput."), (std::vector<std::string>{"allParameters", "enable", "writeRawPeaks"}));
  EXPECT_EQ(definition.getParameterValue<bool>("Ms.featureWriterWriteRawPeaks"), false);

  // The deisotoping keys are those of the ion-mobility variant of both records, which the LC-MS
  // variant lacks.
  ParameterSet ionMobility("d");
  // The flag selects the variant: true for ion mobility, false for LC-MS. Both records write into
  // one set because the node exposes their keys side by side under one prefix.
  qarn::algorithm::cluster_deisotoping::DeisotopingParameters::getDef(ionMobility, true);
  qarn::algorithm::cluster_deisotoping::ClusterProcessingParams::getDef(ionMobility, true);
  ParameterSet lcms("d");
  qarn::algorithm::cluster_deisotoping::DeisotopingParameters::getDef(lcms, false);
  qarn::algorithm::cluster_deisotoping::ClusterProcessingParams::getDef(lcms, false);
  std::vector<std::string> deisotoping = under("Ms.ClusterDeisotoping.");
  std::vector<std::string> wanted = ionMobility.getKeys();
  // Both lists are sorted since only the set of keys matters here, not the order in which the
  // records define them.
  std::sort(deisotoping.begin(), deisotoping.end());
  std::sort(wanted.begin(), wanted.end());
  EXPECT_EQ(deisotoping, wanted);
  // Shows that the two variants really differ; if they had the same keys, the equality above could
  // not tell which one the node uses.
  EXPECT_GT(wanted.size(), lcms.getKeys().size());
  // This key is a target of the raw-peak switch of "Ms", so the mapping depends on its presence.
  EXPECT_NE(std::find(deisotoping.begin(), deisotoping.end(), "timsOutputRawData"), deisotoping.end());

  std::vector<std::string> const reader = under("Ms.ReadTimsData.");
  EXPECT_EQ(reader.size(), 10u);
  EXPECT_EQ(under("Ms.PrecursorInfoSource."), (std::vector<std::string>{"rtMaxInSeconds", "rtMinInSeconds"}));
  EXPECT_FALSE(under("Ms.Clustering.").empty());
}

// Checks the mapping from the one switch to both child keys. It is turned on and off again, so a
// mapping that only ever passed on true, or reached only one of the two children, would fail.
TEST_F(MsFixture, RawPeakSwitchReachesTheWriterAndDeisotoping) {
  ParameterSet definition = top.getParameterDefinition();
  EXPECT_FALSE(definition.getParameterValue<bool>("Ms.IsotopeClustersOutput.writeRawPeaks"));
  EXPECT_FALSE(definition.getParameterValue<bool>("Ms.ClusterDeisotoping.timsOutputRawData"));
  definition.setParameterValue("Ms.featureWriterWriteRawPeaks", true);
  EXPECT_TRUE(definition.getParameterValue<bool>("Ms.IsotopeClustersOutput.writeRawPeaks"));
  EXPECT_TRUE(definition.getParameterValue<bool>("Ms.ClusterDeisotoping.timsOutputRawData"));
  definition.setParameterValue("Ms.featureWriterWriteRawPeaks", false);
  EXPECT_FALSE(definition.getParameterValue<bool>("Ms.IsotopeClustersOutput.writeRawPeaks"));
  EXPECT_FALSE(definition.getParameterValue<bool>("Ms.ClusterDeisotoping.timsOutputRawData"));
}

/// Reports 1.0 for one analysis from every registered node of "Ms", in order; returns the
/// totals that "Ms" forwarded.
std::vector<double> reportAll(bool withoutRecalibration) {
  TopLevelWorkflow top("Top");
  auto& parent = addNewChild<ProgressParent>(top, "PeltaWorkflow");
  auto& ms = addNewChild<VelquistMsWorkflow>(parent, "Ms", std::uint64_t{1});
  // The weights have to change before the first report, since every forwarded total is computed
  // with them.
  if (withoutRecalibration) ms.noRecalibration();
  // Every report passes the throttle.
  auto now = std::chrono::steady_clock::now();
  // Each reading moves the clock on by one second, so the outcome does not depend on how fast the
  // test runs.
  ms.setClock([&now] { return now += std::chrono::seconds(1); });
  Taggable item;
  // All reports carry the same item number, so their shares add up for one analysis instead of
  // being spread over several.
  item.setTag(ms.getTagString(), std::size_t{0});
  // The order fixes the sequence of totals. The last two nodes have no weight, so eight reports
  // give only six forwarded totals.
  for (char const* node : {"Calibration", "ReadTimsData", "Clustering", "ClusterDeisotoping", "PrecursorInfoSource",
                           "MiniFeatureConverter", "IsotopeClustersOutput", "GatherPeltaResult"}) {
    ms.processProgressReport(node, item, 1.0);
  }
  std::vector<double> totals;
  for (auto const& [sender, fraction] : parent.reports) {
    EXPECT_EQ(sender, "Ms");
    totals.push_back(fraction);
  }
  return totals;
}

TEST(MsProgress, GroupsAndWeightsWithAndWithoutRecalibration) {
  // "calibration" 0.5 x node 1.0; "ms" 0.5 x (0.4, 0.22, 0.35, 0.01, 0.02); writer and
  // gatherer carry no share. Both ways the sub-workflow ends at 1.0.
  std::vector<double> const with = reportAll(false);
  // Running sums: 0.5, then 0.5 x 0.4 = 0.2 more gives 0.7, 0.11 gives 0.81, 0.175 gives 0.985,
  // 0.005 gives 0.99 and 0.01 gives 1.0.
  std::vector<double> const expected = {0.5, 0.7, 0.81, 0.985, 0.99, 1.0};
  // Asserted rather than expected, because the loop indexes both vectors up to this size.
  ASSERT_EQ(with.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) EXPECT_NEAR(with[i], expected[i], 1e-9) << i;

  std::vector<double> const without = reportAll(true);
  // The calibration report is still forwarded, but with weight 0 it contributes 0.0. The "ms"
  // weights then count in full: 0.4, 0.4 + 0.22 = 0.62, 0.62 + 0.35 = 0.97, and so on to 1.0.
  std::vector<double> const expectedWithout = {0.0, 0.4, 0.62, 0.97, 0.98, 1.0};
  ASSERT_EQ(without.size(), expectedWithout.size());
  for (std::size_t i = 0; i < expectedWithout.size(); ++i) EXPECT_NEAR(without[i], expectedWithout[i], 1e-9) << i;
}

TEST_F(MsFixture, OperationsOfTheTopLevelWorkflowReachTheirNodes) {
  // The two kinds named here are those that connectCalibrationResultNode and getMsFeaturesNode
  // cast their children to.
  qarn::test_support::expectOperationsReachTheirNodes<n::CalibrationResultSplit, n::DeisotopingNode>(top, ms);
}

TEST_F(MsFixture, RenamedChildOfAnotherKindIsRefused) {
  // The operations find their children by name and check their kind.
  qarn::test_support::expectRenamedCalibrationResultNodeRefused(top, ms);
}

}  // namespace

namespace {

// The calibration child weighs its calibrant reading 0.9 and recalibration and writing 0.05 each;
// no other node of it reports.
TEST(MsProgress, CalibrationChildWeighsReadingRecalibrationAndWriting) {
  TopLevelWorkflow top("Top");
  auto& parent = addNewChild<ProgressParent>(top, "Ms");
  auto& calibration = addNewChild<CalibrationHandlingWorkflow>(parent, "Calibration");
  auto now = std::chrono::steady_clock::now();
  calibration.setClock([&now] { return now += std::chrono::seconds(1); });
  Taggable item;
  item.setTag(calibration.getTagString(), std::size_t{0});
  for (char const* node : {"ReadTimsCalibrants", "MergeCalibrationData", "NoRecalibrationResult", "MassRecalibration",
                           "WriteCalibration"}) {
    calibration.processProgressReport(node, item, 1.0);
  }
  // Five reports go in and three totals come out: the merging and no-recalibration nodes are
  // reported second and third and add nothing. The sums are 0.9, 0.9 + 0.05 = 0.95 and 0.95 + 0.05
  // = 1.0.
  ASSERT_EQ(parent.reports.size(), 3u);
  EXPECT_NEAR(parent.reports[0].second, 0.9, 1e-9);
  EXPECT_NEAR(parent.reports[1].second, 0.95, 1e-9);
  EXPECT_NEAR(parent.reports[2].second, 1.0, 1e-9);
}

}  // namespace
