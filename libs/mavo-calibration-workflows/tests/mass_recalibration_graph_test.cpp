// The graph of the LC-MS calibration workflow ("MassRecalibration") node by node: kinds and
// names (generated ones included) in creation order, declared events, parameters without the
// skip switch, and the single progress node.
#include <mavo-calibration-workflows/lcms_calibration_workflow.hpp>
#include <mavo-calibration-workflows/package_calibration_diagnostics.hpp>
#include <mavo-calibration-workflows/package_calibration_diagnostics_with_lock_mass.hpp>

#include <lcms-calibration/calibration_characteristics_lcms.hpp>
#include <lcms-calibration/extract_trafos.hpp>
#include <lcms-calibration/lcms_calibration.hpp>
#include <lcms-calibration/lock_mass_calibration.hpp>
#include <lcms-calibration/lock_mass_calibration_switch.hpp>
#include <lcms-calibration/lock_mass_diagnostics.hpp>

#include <mavo/datatypes/taggable.hpp>
#include <mavo/nodes/add_new_child.hpp>
#include <mavo/nodes/algorithm_node.hpp>
#include <mavo/nodes/function_node.hpp>
#include <mavo/nodes/i_progress_report_receiver.hpp>
#include <mavo/nodes/join_node.hpp>
#include <mavo/nodes/router_node.hpp>
#include <mavo/nodes/split_node.hpp>
#include <mavo/nodes/top_level_workflow.hpp>
#include <parameters/parameter_set.hpp>

#include "node_kinds.hpp"

#include <boost/mpl/vector.hpp>
#include <qarn/test_support/progress_parent.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace {

using namespace qarn::mavo;
using qarn::algorithm::CalibrationCharacteristicsLCMS;
using qarn::algorithm::LCMSMap;
using qarn::algorithm::LockMassDiagnostics;
using qarn::mavo_calibration::LcmsCalibrationDiagnostics;
using qarn::mavo_calibration::TransformationMap;
using qarn::mavo_calibration::test::expectChildren;
using qarn::mavo_calibration::test::kind;
using qarn::mavo_calibration::test::NodeKinds;
using qarn::test_support::ProgressParent;
using MassRecalibration = qarn::mavo_calibration::lcms::LcmsCalibrationWorkflow<>;

using Map = boost::mpl::vector<LCMSMap>;
using In = boost::mpl::vector<LCMSMap, qarn::calibration::ICalibrationTransformatorConstPtr>;
using Out = boost::mpl::vector<LCMSMap, LcmsCalibrationDiagnostics, TransformationMap>;
using Characteristics = boost::mpl::vector<CalibrationCharacteristicsLCMS>;
using LockMass = boost::mpl::vector<LockMassDiagnostics>;
using ResultJoin =
    JoinNode<TagMatching, Map, boost::mpl::vector<LcmsCalibrationDiagnostics>, boost::mpl::vector<TransformationMap>>;

// Members are built in declaration order and each needs the one before it: the workflow hangs
// under `parent`, and `parent` under `top`. Moving one up would hand a node that is not yet
// constructed to `addNewChild`. GoogleTest makes a new fixture for each test, so `parent.reports`
// starts without entries from another test.
struct Graph : ::testing::Test {
  TopLevelWorkflow top{"Top"};
  ProgressParent& parent = addNewChild<ProgressParent>(top, "Calibration");
  MassRecalibration& workflow = addNewChild<MassRecalibration>(parent, "MassRecalibration");
};

TEST_F(Graph, ChildrenInCreationOrderWithNamesAndKinds) {
  // The generated names count unnamed nodes only: the first split is the fourth child, yet its
  // number is 0. Adding, removing or naming an unnamed node therefore renumbers those created
  // after it. The two result joins at the end have the same kind, so only their names tell them
  // apart.
  NodeKinds const expected = {
      {"EntryTimeRecorder", kind<FunctionNode<In, In>>()},
      {"ExitTimeRecorder", kind<FunctionNode<Out, Out>>()},
      {"Calibration",
       kind<AlgorithmNode<qarn::algorithm::LCMSCalibration<LCMSMap, LCMSMap, CalibrationCharacteristicsLCMS>, detail::NoCacheMaker, false>>()},
      {"<qarn::mavo::Node#0>", kind<SplitNode<Map, Characteristics>>()},
      {"LockMassSwitch", kind<RouterNode<qarn::algorithm::LockMassCalibrationSwitch<Map>>>()},
      {"LockMassCalibration", kind<AlgorithmNode<qarn::algorithm::SingleLockMassCalibration<LCMSMap, LCMSMap>, detail::NoCacheMaker, false>>()},
      {"<qarn::mavo::Node#1>", kind<SplitNode<Map, LockMass>>()},
      {"WrapTrafos", kind<AlgorithmNode<qarn::algorithm::ExtractTrafos<LCMSMap>, detail::NoCacheMaker, false>>()},
      {"PackageDiagnostics", kind<AlgorithmNode<qarn::mavo_calibration::PackageCalibrationDiagnostics, detail::NoCacheMaker, false>>()},
      {"<qarn::mavo::Node#2>", kind<JoinNode<TagMatching, Characteristics, LockMass>>()},
      {"PackageDiagnosticsWithLockMass",
       kind<AlgorithmNode<qarn::mavo_calibration::PackageCalibrationDiagnosticsWithLockMass, detail::NoCacheMaker, false>>()},
      {"<qarn::mavo::Node#3>", kind<ResultJoin>()},
      {"<qarn::mavo::Node#4>", kind<ResultJoin>()},
  };
  // The comparison is by index, so a node inserted early makes the size check fail first, and that
  // check ends the helper before any child is looked at.
  expectChildren(workflow.getChildNodes(), expected);
}

TEST_F(Graph, OnlyCalibrationDeclaresEventsAndNoNodeTheSkipSwitch) {
  std::set<std::string> expected;
  for (char const* name : {"CalibrantSpectraRTWindowInvalid", "NoReferenceMZLists", "NotEnoughCalibrants",
                           "CalibrationNotPossibleForNumericalReasons", "TemperatureCompensationNotPossible",
                           "ReferenceMZListsGroupIDMismatch"}) {
    // The workflow lists an event under the name of the child that declares it, for example
    // "Calibration.NotEnoughCalibrants".
    expected.insert(std::string("Calibration.") + name);
  }
  // Comparing whole sets catches an extra event as well as a missing one.
  EXPECT_EQ(workflow.getEventList(), expected);
  for (char const* node : {"LockMassCalibration", "WrapTrafos", "PackageDiagnostics", "PackageDiagnosticsWithLockMass"}) {
    // The cast is to a reference, so a child that is no `GenericNodeBase` throws `std::bad_cast`
    // here instead of passing unnoticed.
    EXPECT_TRUE(dynamic_cast<GenericNodeBase&>(workflow.getChildByName(node)).getEventList().empty()) << node;
  }

  std::vector<std::string> const keys = workflow.getParameterDefinition().getKeys();
  // The search covers the whole key, because a child's parameter carries the node name in front of
  // its own.
  EXPECT_TRUE(std::none_of(keys.begin(), keys.end(), [](std::string const& key) { return key.find("skip_computation") != std::string::npos; }));
  for (char const* node : {"WrapTrafos.", "PackageDiagnostics.", "PackageDiagnosticsWithLockMass."}) {
    // `rfind(node, 0) == 0` means "starts with". The dot at the end of each prefix matters:
    // without it "PackageDiagnostics" would also match the keys of
    // "PackageDiagnosticsWithLockMass". "LockMassCalibration" is not in this list, so it may have
    // parameters.
    EXPECT_TRUE(std::none_of(keys.begin(), keys.end(), [&](std::string const& key) { return key.rfind(node, 0) == 0; })) << node;
  }
}

TEST_F(Graph, CalibrationAloneReportsProgress) {
  Taggable item;
  workflow.processProgressReport("WrapTrafos", item, 0.5);
  // Has to be checked before the second report, which does reach the parent.
  EXPECT_TRUE(parent.reports.empty());
  workflow.processProgressReport("Calibration", item, 0.3);
  ASSERT_EQ(parent.reports.size(), 1u);
  // The parent sees the workflow's own name in place of the child's, with the fraction passed on
  // unscaled: 0.3 stays 0.3.
  EXPECT_EQ(parent.reports[0].first, "MassRecalibration");
  EXPECT_DOUBLE_EQ(parent.reports[0].second, 0.3);
}

}  // namespace
