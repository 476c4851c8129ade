// The recalibration decision: its rules and INFO lines in both router variants, its parameter,
// and the LC-MS router passing the map and the reference transformation on untouched.
#include <mavo-calibration-workflows/lcms_decide_calibration_path.hpp>
#include <mavo-calibration-workflows/tims_decide_calibration_path.hpp>

#include "flow_harness.hpp"

#include <datastructures/lcms_map.hpp>
#include <mavo/nodes/router_node.hpp>

#include <qarn/test_support/log_capture.hpp>

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

namespace qarn::mavo_calibration {
namespace {

using qarn::algorithm::LCMSMap;
using qarn::calibration::ICalibrationTransformatorConstPtr;
using qarn::io::calibration::CalibrationStateSelector;
using qarn::io::mavo::MsInputInfo;
using qarn::test_support::capturedLog;
using qarn::test_support::linesOf;
using qarn::mavo::Parameter;
using qarn::mavo::ParameterSet;
using namespace qarn::mavo;

// The name is a parameter because it appears in the log line of the decision, also when it is
// empty.
MsInputInfo description(std::string name, std::optional<CalibrationStateSelector> selector) {
  MsInputInfo info;
  info.analysisName = std::move(name);
  info.calibrationStateSelector = std::move(selector);
  return info;
}

// Declares the parameters of the body in a fresh set, sets the flag there and hands the set over,
// the same steps for either router variant.
template <class Body>
Body configured(bool enable) {
  ParameterSet set("");
  Body::getParameterDefinition(set);
  set.setParameterValue("enableRecalibration", enable);
  Body body;
  body.setParameters(set);
  return body;
}

// An engaged selector leads to port 1 whatever the flag says; only without one does the flag
// choose between port 0, recalibrate, and port 1, keep. "last state, disabled" and "no state,
// disabled" share port 1, so the log line is what tells the two reasons apart.
TEST(DecideCalibrationPath, StoredStateWinsThenTheFlagDecides) {
  struct Case {
    char const* name;
    std::optional<CalibrationStateSelector> selector;
    bool enable;
    std::string analysis;
    std::size_t port;
    std::string line;
  } const cases[] = {
      {"state by key, enabled", CalibrationStateSelector::useByUUID("0a-1b"), true, "run7.d", 1,
       "Data was read with calibration state 'Using calibration state with uuid [0a-1b].', not doing any recalibration."},
      {"last state, disabled", CalibrationStateSelector::useLast(), false, "run7.d", 1,
       "Data was read with calibration state 'Using last calibration state from any source.', not doing any recalibration."},
      {"no state, enabled", std::nullopt, true, "run7.d", 0, "Recalibration enabled for run7.d"},
      {"no state, disabled", std::nullopt, false, "run7.d", 1,
       "Recalibration not enabled for run7.d, using instrument calibration."},
      {"empty name", std::nullopt, true, "", 0, "Recalibration enabled for "},
  };
  for (Case const& c : cases) {
    MsInputInfo const info = description(c.analysis, c.selector);
    auto const tims = configured<tims::DecideCalibrationPath>(c.enable);
    // 99 is no port of any case, so a value that was never assigned cannot pass as a decision.
    std::size_t port = 99;
    std::string log = capturedLog([&] { port = tims.decide(info); });
    EXPECT_EQ(port, c.port) << c.name;
    // The comparison covers all INFO lines of this logger, so a second line would fail as well.
    // The blank in "INFO " pads the level to the width of "ERROR" and "DEBUG".
    EXPECT_EQ(linesOf(log, "INFO ", "qarn.mavo_calibration.tims.DecideCalibrationPath"), c.line + "\n") << c.name;

    auto const lcms = configured<lcms::DecideCalibrationPath<LCMSMap>>(c.enable);
    // An empty map and a null reference are enough here: the outcome must equal that of the other
    // variant, which sees only the description.
    log = capturedLog([&] { port = lcms.decide(info, LCMSMap{}, ICalibrationTransformatorConstPtr{}); });
    EXPECT_EQ(port, c.port) << c.name;
    EXPECT_EQ(linesOf(log, "INFO ", "qarn.mavo_calibration.lcms.DecideCalibrationPath"), c.line + "\n") << c.name;
  }
}

TEST(DecideCalibrationPath, ParameterIsOptionalAndOnByDefault) {
  ParameterSet set("");
  tims::DecideCalibrationPath::getParameterDefinition(set);
  // Fatal, because the lookup of the parameter object below relies on this key.
  ASSERT_EQ(set.getKeys(), std::vector<std::string>{"enableRecalibration"});
  Parameter const* p = set.getParameterObject("enableRecalibration");
  EXPECT_EQ(p->getDescription(),
            "enable re-calibration workflow (only procs if data was not read with existing calibration state)'");
  EXPECT_FALSE(p->isRequired());
  EXPECT_TRUE(boost::any_cast<bool>(p->getValue()));
  // Not set: the default (true) is read.
  tims::DecideCalibrationPath body;
  // The set is handed over with no value assigned, so the body has to fall back to the declared
  // default.
  body.setParameters(set);
  EXPECT_TRUE(body.enableRecalibration());
  EXPECT_EQ(body.decide(description("a.d", std::nullopt)), 0u);
}

TEST(DecideCalibrationPath, LcmsRouterPassesMapAndReferenceUnchanged) {
  using L = lcms::DecideCalibrationPath<LCMSMap>::input_typelist;
  using Item = ItemOf<L>;
  // One run per flag value, so each output port is taken once.
  for (bool const enable : {true, false}) {
    TopLevelWorkflow top("Top");
    auto const map = std::make_shared<LCMSMap>();
    // One row, so that the map sent through the router is not empty.
    map->push_back(LCMSMap::row_type(12.5f, 3u, 4u, qarn::algorithm::Peaklist{}, qarn::algorithm::TrafoPtr{}));
    // The outer pointer is set while the transformation it holds is null; the test compares only
    // the address of the outer one.
    auto const reference = std::make_shared<ICalibrationTransformatorConstPtr>();
    Item const item(std::make_tuple(std::make_shared<MsInputInfo>(description("run.d", std::nullopt)), map, reference));
    auto& source = addNewChild<test::ItemSource<L>>(top, "Source", std::vector<Item>{item});
    auto& router = addNewChild<RouterNode<lcms::DecideCalibrationPath<LCMSMap>>>(top, "DecideCalibrationPath");
    auto& recalibrate = addNewChild<test::Collector<L>>(top, "Recalibrate");
    auto& keep = addNewChild<test::Collector<L>>(top, "Keep");
    ports_details::makeEdge<0, 0>(&source, &router);
    // Port 0 is the recalibration branch and port 1 the branch that keeps the calibration,
    // matching the numbers returned by decide().
    ports_details::makeEdge<0, 0>(&router, &recalibrate);
    ports_details::makeEdge<1, 0>(&router, &keep);
    // Read after the router was added, since its parameter appears here under the node's name as
    // prefix.
    ParameterSet parameters = top.getParameterDefinition();
    parameters.setParameterValue("DecideCalibrationPath.enableRecalibration", enable);
    top.setParameters(parameters);
    test::runAndDrain(top);
    auto const taken = enable ? recalibrate.items() : keep.items();
    // The branch not chosen must stay empty; an item sent to both ports would otherwise go
    // unnoticed.
    EXPECT_TRUE((enable ? keep.items() : recalibrate.items()).empty());
    ASSERT_EQ(taken.size(), 1u) << enable;
    // Comparing addresses shows that the router forwards the same objects; an equal copy would
    // fail.
    EXPECT_EQ(std::get<1>(taken[0].getData()).get(), map.get());
    EXPECT_EQ(std::get<2>(taken[0].getData()).get(), reference.get());
  }
}

}  // namespace
}  // namespace qarn::mavo_calibration
