/*
 * Drives the mobility calibration node from its parameters to the rewritten frame metadata.
 * Synthetic ions are placed by a true mobility transformation while the metadata carry one that is
 * a little off; a good run replaces the latter by one shared object in all entries. Other outcomes
 * fall into three kinds: failures inside the calibration are recorded, reported through the
 * callback and leave a copy of the input metadata in the output; earlier checks record at most an
 * event and write nothing; wrong arguments throw. Parameters and callback have to be set before
 * process.
 */
#include <lcms-calibration/lcms_mobility_calibration.hpp>

#include "mobility_fixtures.hpp"

#include <lcms-calibration/detail/mobility_calibration.hpp>
#include <parameters/parameter_set.hpp>
#include <parameters/range_constraint.hpp>
#include <tims-calibration/transformators.hpp>

#include <gtest/gtest.h>

#include <boost/any.hpp>

#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace qarn::algorithm {
namespace {

using test::FrameRecord;
using test::RecordingCallback;
using Node = LcmsMobilityCalibration<DataFrame<int, int>, FrameRecord>;
using Events = CalibrationCharacteristicsEnums::ProcessingEventsMobility;
namespace tims = calibration::tims;

/// The reference lists of the fixture as node parameters (tolerance 10 ppm).
void configure(mavo::ParameterSet& set, std::size_t references = 4) {
  std::vector<double> mz, ccs;
  std::vector<int> charge;
  // Index i means the same ion in refMZ, refCCS and refCharge, so the three lists must stay equal
  // in length; a test below shortens one of them on purpose.
  for (std::size_t i = 0; i < references; ++i) {
    auto const r = test::references()[i];
    mz.push_back(r.mz);
    ccs.push_back(r.ccs);
    charge.push_back(r.charge);
  }
  set.setParameterValue("rawMassTolerance", 10.0);
  set.setParameterValue("rawMassToleranceUnit", std::string("ppm"));
  set.setParameterValue("refMZ", mz);
  set.setParameterValue("refCCS", ccs);
  set.setParameterValue("refCharge", charge);
  set.setParameterValue("relativeOneOverK0Tolerance", 0.1);
  set.setParameterValue("intensityThreshold", 100.0);
}

/// Predicted 1/K0 of the fixture's references.
std::vector<double> predicted() {
  // Nothing but the three lists is set, so the prediction rests on the struct's own defaults for
  // everything else.
  detail::MobilityCalibrationParameters p;
  for (auto const& r : test::references()) {
    p.refMZ.push_back(r.mz);
    p.refCCS.push_back(r.ccs);
    p.refCharge.push_back(r.charge);
  }
  return detail::predictedOneOverK0(p);
}

/// The merged frame of the references `which`, placed by the true mobility transformation.
DataFrame<int, int> calibrantFrame(std::vector<std::size_t> const& which, bool swapFirstTwo = false) {
  auto const mz = test::mzModel();
  auto const truth = test::mobilityModel(150.0);
  auto const k = predicted();
  // Each ion sits at the scan where the true model reaches its predicted 1/K0, and at the nearest
  // whole m/z index, found by adding 0.5 before the cast truncates.
  std::vector<test::Ion> ions;
  for (std::size_t i : which)
    ions.push_back({truth->oneOverK0ToScanNumber(k[i]),
                    static_cast<int>(mz->MassToDIndex(test::references()[i].mz) + 0.5), 20000.0});
  // Swapping only the scans exchanges the mobilities of two ions while their masses still match
  // the references. It needs at least two entries in which.
  if (swapFirstTwo) std::swap(ions[0].scan, ions[1].scan);
  return test::mergedFrame(ions);
}

struct Calibration {
  Node node;
  RecordingCallback callback;
  std::vector<FrameRecord> metaIn;
  std::vector<FrameRecord> metaOut{FrameRecord{-1.0f, nullptr, nullptr}};  // a sentinel
  CalibrationCharacteristicsMobility characteristics;

  /// Six frames at 60 s, 70 s, ... sharing one m/z transformation and equal (not identical)
  /// mobility transformations of strategy 2, a little off the truth.
  explicit Calibration(std::function<void(mavo::ParameterSet&)> const& adjust = {}) {
    mavo::ParameterSet set("MobilityCalibration");
    Node::getParameterDefinition(set);
    configure(set);
    // Runs after the fixture's values are set and before the node reads them, so it can override
    // any of them. The test for emptiness is needed because calling an empty std::function throws.
    if (adjust) adjust(set);
    node.setParameters(set);
    // The node is given the address of a member of this struct, so copying or moving a Calibration
    // would leave the new node pointing at the old callback.
    node.setCallback(&callback);
    auto const mz = test::mzModel();
    // Each pass builds a new mobility object from the same 157.0, so the frames agree in value but
    // not in address; a check by address would refuse them.
    for (int i = 0; i < 6; ++i) metaIn.push_back({60.0f + 10.0f * static_cast<float>(i), mz, test::mobilityModel(157.0)});
  }

  void process(DataFrame<int, int> const& frame, int lower, int upper) {
    node.process(frame, ClosedInterval<int>(lower, upper), metaIn, metaOut, characteristics);
  }

  // No input frame has rt -1, so finding the single sentinel proves that process wrote nothing,
  // not even a copy of the input.
  bool metaOutUntouched() const { return metaOut.size() == 1 && metaOut[0].rt == -1.0f; }
  bool metaOutKeepsInput() const {
    if (metaOut.size() != metaIn.size()) return false;
    // Mobility objects are compared by address, so an equal but newly made transformation counts
    // as a change.
    for (std::size_t i = 0; i < metaIn.size(); ++i)
      if (metaOut[i].mobTrafo != metaIn[i].mobTrafo || metaOut[i].rt != metaIn[i].rt) return false;
    return true;
  }
};

TEST(LcmsMobilityCalibration, RecalibratesEveryFrameWithOneSharedTransformator) {
  Calibration run;
  run.process(calibrantFrame({0, 1, 2, 3}), 1, 5);
  auto const& c = run.characteristics;
  ASSERT_TRUE(c.successfulCalibration) << c.toString();
  EXPECT_TRUE(c.events.empty());
  EXPECT_TRUE(run.callback.names.empty());
  // The range [1, 5) leaves out frame 5: frame 1 lies at 60 + 10 = 70 s and frame 4 at 60 + 40 =
  // 100 s.
  EXPECT_EQ(c.rtBegin, 70.0);
  EXPECT_EQ(c.rtEnd, 100.0);
  EXPECT_FALSE(std::isnan(c.standardDeviation));
  EXPECT_LT(c.standardDeviation, 2e-3);
  auto const k = predicted();
  ASSERT_EQ(c.calibrants.size(), 4u);
  for (std::size_t i = 0; i < 4; ++i) {
    EXPECT_TRUE(c.calibrants[i].found) << i;
    EXPECT_NEAR(c.calibrants[i].corrOneOverK0, k[i], 2e-3 * k[i]) << i;
    EXPECT_GT(std::fabs(c.calibrants[i].oldOneOverK0 - k[i]), 0.02 * k[i]) << i;  // the old ones were off
  }
  ASSERT_EQ(run.metaOut.size(), 6u);
  auto const shared = run.metaOut[0].mobTrafo;
  EXPECT_NE(shared, run.metaIn[0].mobTrafo);
  for (auto const& m : run.metaOut) EXPECT_EQ(m.mobTrafo, shared);
  // A higher count would mean that something besides the output holds on to the new transformation
  // after process has returned.
  EXPECT_EQ(shared.use_count(), 7);  // six entries and the copy here
  // The truth is recovered: scan 450 maps to the true 1/K0.
  EXPECT_NEAR(shared->scanNumberToOneOverK0(450.0), test::mobilityModel(150.0)->scanNumberToOneOverK0(450.0), 1e-3);
}

TEST(LcmsMobilityCalibration, InputAndOutputMayBeOneVector) {
  Calibration run;
  // Holding the old pointer keeps its object alive after the entries are overwritten, so its
  // address cannot be reused and the comparison below stays meaningful.
  auto const old = run.metaIn[0].mobTrafo;
  run.node.process(calibrantFrame({0, 1, 2, 3}), ClosedInterval<int>(1, 5), run.metaIn, run.metaIn,
                   run.characteristics);
  ASSERT_TRUE(run.characteristics.successfulCalibration);
  EXPECT_NE(run.metaIn[0].mobTrafo, old);
  EXPECT_EQ(run.metaIn[0].mobTrafo, run.metaIn[5].mobTrafo);
}

TEST(LcmsMobilityCalibration, FailuresRecordedAndReportedOnce) {
  struct Case {
    char const* name;
    std::function<void(Calibration&)> setUp;
    DataFrame<int, int> frame;
    std::vector<Events::events> events;
    std::vector<std::string> reported;
  };
  std::vector<Case> const cases{
      {"one reference found", {}, calibrantFrame({1}), {Events::NotEnoughCalibrants}, {"NotEnoughCalibrants"}},
      {"no reference found", {}, calibrantFrame({}), {Events::NotEnoughCalibrants}, {"NotEnoughCalibrants"}},
  };
  for (auto const& c : cases) {
    Calibration run;
    if (c.setUp) c.setUp(run);
    run.process(c.frame, 1, 5);
    EXPECT_FALSE(run.characteristics.successfulCalibration) << c.name;
    EXPECT_EQ(run.characteristics.events, c.events) << c.name;
    EXPECT_EQ(run.callback.names, c.reported) << c.name;
    for (auto const& info : run.callback.infos) EXPECT_EQ(info, "") << c.name;
    // The calibration failed, yet the output is filled with the input entries, so later steps can
    // go on with the old transformations.
    EXPECT_TRUE(run.metaOutKeepsInput()) << c.name;
  }
}

TEST(LcmsMobilityCalibration, PeaksThatAdmitNoFitKeepTheOldTransformators) {
  // The peaks of two references swapped (accepted with a wide tolerance): K0 would have to grow
  // with the voltage.
  Calibration run([](mavo::ParameterSet& set) { set.setParameterValue("relativeOneOverK0Tolerance", 1.0); });
  // Two references pass the count check that stops a single one, so the run gets as far as the
  // fit.
  run.process(calibrantFrame({0, 3}, true), 1, 5);
  EXPECT_FALSE(run.characteristics.successfulCalibration);
  EXPECT_EQ(run.characteristics.events, (std::vector<Events::events>{Events::WeirdCalibrationData}));
  EXPECT_EQ(run.callback.names, (std::vector<std::string>{"WeirdCalibrationData"}));
  EXPECT_TRUE(run.metaOutKeepsInput());
}

TEST(LcmsMobilityCalibration, StrategyOtherThanAVoltageRampIsReportedOnce) {
  auto const linear = std::shared_ptr<tims::ITransformator>(tims::makeScanNumberLinearTransformator(1.6, -0.001));
  // Several frames: such transformations cannot be compared, the comparison's error passes on.
  Calibration several;
  // All entries hold the very same pointer and the comparison still throws, so sharing one object
  // is no shortcut past it.
  for (auto& m : several.metaIn) m.mobTrafo = linear;
  EXPECT_THROW(several.process(calibrantFrame({0, 1, 2, 3}), 1, 5), std::runtime_error);
  EXPECT_TRUE(several.metaOutUntouched());
  // One frame: no comparison; the strategy is refused.
  Calibration run([](mavo::ParameterSet& set) { set.setParameterValue("minNumConsecutiveFrames", 1); });
  // One entry leaves nothing to compare, which lets the run get as far as the strategy check. The
  // range has to become [0, 1) and the minimum number of frames 1 to go with it.
  run.metaIn.resize(1);
  run.metaIn[0].mobTrafo = linear;
  run.process(calibrantFrame({0, 1, 2, 3}), 0, 1);
  EXPECT_FALSE(run.characteristics.successfulCalibration);
  EXPECT_EQ(run.characteristics.events, (std::vector<Events::events>{Events::UnsupportedCalibrationStrategy}));
  EXPECT_EQ(run.callback.names, (std::vector<std::string>{"UnsupportedCalibrationStrategy"}));
  EXPECT_TRUE(run.metaOutKeepsInput());
  EXPECT_TRUE(run.characteristics.calibrants.empty());
}

TEST(LcmsMobilityCalibration, ReferenceListsOfDifferentLengthsAreRefused) {
  // Two charges stand against four masses. setParameters accepts this; the mismatch is noticed by
  // process, which records and reports an event rather than throwing.
  Calibration run([](mavo::ParameterSet& set) { set.setParameterValue("refCharge", std::vector<int>{1, 1}); });
  run.process(calibrantFrame({0, 1, 2, 3}), 1, 5);
  EXPECT_FALSE(run.characteristics.successfulCalibration);
  EXPECT_EQ(run.characteristics.events, (std::vector<Events::events>{Events::ReferenceListsDontMatch}));
  EXPECT_EQ(run.callback.names, (std::vector<std::string>{"ReferenceListsDontMatch"}));
  EXPECT_TRUE(run.characteristics.calibrants.empty());
  EXPECT_TRUE(run.metaOutKeepsInput());
}

TEST(LcmsMobilityCalibration, ChecksBeforeTheCalibrationNeitherReportNorWrite) {
  auto const frame = calibrantFrame({0, 1, 2, 3});
  {
    Calibration run;
    run.metaIn.clear();
    // With no metadata process returns quietly, although [0, 3) reaches past the empty list and a
    // range past a filled one throws.
    run.process(frame, 0, 3);
    EXPECT_TRUE(run.metaOutUntouched());
    EXPECT_TRUE(run.characteristics.events.empty());
    EXPECT_TRUE(std::isnan(run.characteristics.rtBegin));
  }
  {
    Calibration run;
    // Frame 4 now differs in value, 158.0 against 157.0. The event is recorded but neither sent to
    // the callback nor followed by a copy of the input, unlike failures met during the
    // calibration.
    run.metaIn[4].mobTrafo = test::mobilityModel(158.0);
    run.process(frame, 1, 5);
    EXPECT_EQ(run.characteristics.events, (std::vector<Events::events>{Events::MultipleMobilityTrafosUnsupported}));
    EXPECT_TRUE(run.callback.names.empty());
    EXPECT_TRUE(run.metaOutUntouched());
  }
  {
    // [10, 11) with three frames required: too small, before the metadata size is looked at.
    Calibration run([](mavo::ParameterSet& set) { set.setParameterValue("minNumConsecutiveFrames", 3); });
    // One frame against a minimum of three gives the event even though index 10 lies past the six
    // entries, which by itself would throw.
    run.process(frame, 10, 11);
    EXPECT_EQ(run.characteristics.events, (std::vector<Events::events>{Events::CalibrantRegionTooSmall}));
    EXPECT_TRUE(run.callback.names.empty());
    EXPECT_TRUE(run.metaOutUntouched());
    EXPECT_TRUE(std::isnan(run.characteristics.rtBegin));
  }
  {
    // A single metadata entry needs no comparison (and here no calibration either).
    Calibration run([](mavo::ParameterSet& set) { set.setParameterValue("minNumConsecutiveFrames", 1); });
    run.metaIn.resize(1);
    run.process(frame, 0, 1);
    EXPECT_TRUE(run.characteristics.successfulCalibration);
  }
}

/// The message of the exception `f` throws as E; "" when it throws nothing.
template <class E>
std::string messageOf(std::function<void()> const& f) {
  // Exceptions of other types pass through and fail the test, so the type is checked along with
  // the text. invalid_argument is not a runtime_error, so the two helpers made from this template
  // cannot stand in for each other.
  try {
    f();
  } catch (E const& e) {
    return e.what();
  }
  return "";
}

TEST(LcmsMobilityCalibration, ErrorsLeaveTheOutputAlone) {
  auto const frame = calibrantFrame({0, 1, 2, 3});
  struct Case {
    char const* name;
    std::function<void(mavo::ParameterSet&)> adjust;
    std::function<void(Calibration&)> setUp;
    int lower, upper;
    std::function<std::string(std::function<void()> const&)> message;
    std::string expected;
  };
  auto const invalid = messageOf<std::invalid_argument>;
  auto const runtime = messageOf<std::runtime_error>;
  // The declared minimum of 3 frames applies here, and [2, 12) and [3, 7) satisfy it, so it is
  // their end beyond 6 that throws. Bad units get through setParameters, which runs while the
  // fixture is built and outside the checked call; process turns them away. Frame 3 is the
  // reference frame of [1, 5), which is why losing its m/z transformation matters.
  std::vector<Case> const cases{
      {"empty range", {}, {}, 2, 2, invalid, "Empty calibrant range!"},
      {"reversed range", {}, {}, 4, 2, invalid, "Invalid calibrant range!"},
      {"range past the metadata", {}, {}, 2, 12, invalid, "FrameMetaData input object too small: 6 frames."},
      {"range ending one past the metadata", {}, {}, 3, 7, invalid, "FrameMetaData input object too small: 6 frames."},
      {"no callback", {}, [](Calibration& r) { r.node.setCallback(nullptr); }, 1, 5, runtime,
       "non-null IAlgorithmCallback required"},
      {"unknown unit", [](mavo::ParameterSet& s) { s.setParameterValue("rawMassToleranceUnit", std::string("mDa")); }, {},
       1, 5, runtime, "ToleranceUnit::fromString: There is no tolerance unit mDa"},
      {"points", [](mavo::ParameterSet& s) { s.setParameterValue("rawMassToleranceUnit", std::string("points")); }, {}, 1,
       5, runtime,
       "absoluteToleranceForMass: tolerance unit doesn't allow transformation to absolute Tolerance. Unit: points"},
      {"no m/z transformator", {}, [](Calibration& r) { r.metaIn[3].mzTrafo.reset(); }, 1, 5, invalid,
       "need non-null m/z trafo"},
  };
  for (auto const& c : cases) {
    Calibration run(c.adjust);
    if (c.setUp) c.setUp(run);
    EXPECT_EQ(c.message([&] { run.process(frame, c.lower, c.upper); }), c.expected) << c.name;
    EXPECT_TRUE(run.metaOutUntouched()) << c.name;
    EXPECT_TRUE(run.callback.names.empty()) << c.name;
  }
}

TEST(LcmsMobilityCalibration, ReferenceFrameStaysInsideTheRange) {
  // Only the frame a range names as its reference carries an m/z transformation; every other
  // frame would make the calibration fail. One frame, the last of the list: itself.
  auto const frame = calibrantFrame({0, 1, 2, 3});
  struct Case {
    int lower, upper;
    std::size_t reference;
  };
  // The expected reference is the middle of the range rounded up: [1, 4) has its middle at 2.5 and
  // gives 3. For a single frame that would be the excluded upper end, 6 for [5, 6), so the index
  // is held at upper - 1, here 5.
  for (Case const c : {Case{5, 6, 5}, Case{0, 1, 0}, Case{2, 4, 3}, Case{1, 4, 3}, Case{1, 5, 3}, Case{0, 6, 3}}) {
    Calibration run([](mavo::ParameterSet& set) { set.setParameterValue("minNumConsecutiveFrames", 1); });
    for (std::size_t i = 0; i < run.metaIn.size(); ++i)
      if (i != c.reference) run.metaIn[i].mzTrafo.reset();
    EXPECT_NO_THROW(run.process(frame, c.lower, c.upper)) << c.lower << ' ' << c.upper;
    EXPECT_TRUE(run.characteristics.successfulCalibration) << c.lower << ' ' << c.upper;
  }
}

/// Records the declarations of a parameter definition.
class RecordingDefinition : public mavo::IParameterSet {
public:
  struct Declaration {
    std::string key, description;
    boost::any value;
    bool required;
    std::shared_ptr<mavo::IConstraint const> constraint;
  };
  using IParameterSet::addParameter;
  // This override would hide the base class's other addParameter overloads, which is why the using
  // declaration stands above it. Values are stored as declared, without running the constraint.
  void addParameter(std::string const& name, std::string const& description, boost::any value, bool required,
                    std::shared_ptr<mavo::IConstraint const> constraint) override {
    declared.push_back({name, description, value, required, constraint});
  }
  // The result refers into the declared vector, so a later addParameter can invalidate it when the
  // vector grows.
  boost::any const& getParameterValueAny(std::string const& key) override { return find(key); }
  boost::any const& getParameterValueAny(std::string const& key) const override { return find(key); }
  std::string toString() const override { return "recording"; }
  std::vector<Declaration> declared;

private:
  boost::any const& find(std::string const& key) const {
    for (auto const& d : declared)
      if (d.key == key) return d.value;
    // An undeclared key throws instead of giving an empty value, so reading the settings from this
    // object also shows that the node asks for declared keys only.
    throw std::out_of_range(key);
  }
};

TEST(LcmsMobilityCalibration, ParameterDefinitionAndDefaults) {
  RecordingDefinition def;
  Node::getParameterDefinition(def);
  std::vector<std::string> keys;
  for (auto const& d : def.declared) keys.push_back(d.key);
  EXPECT_EQ(keys, (std::vector<std::string>{"rawMassTolerance", "rawMassToleranceUnit", "refMZ", "refCCS",
                                            "relativeOneOverK0Tolerance", "refCharge", "intensityThreshold",
                                            "minNumConsecutiveFrames", "temperature", "molWeightOfGas"}));
  std::vector<bool> required;
  for (auto const& d : def.declared) required.push_back(d.required);
  EXPECT_EQ(required, (std::vector<bool>{true, true, true, true, true, true, false, false, false, false}));
  EXPECT_EQ(def.declared[0].description, "m/z tolerance for matching uncalibrated peaks");
  EXPECT_EQ(def.declared[7].description,
            "must have at least this many frames with calibrants in it to actually do the calibration");
  ASSERT_TRUE(def.declared[0].constraint);
  // The lower bound 0 is included, and -1e-9 shows that nothing below it is tolerated.
  EXPECT_TRUE(def.declared[0].constraint->check(boost::any(0.0)));
  EXPECT_FALSE(def.declared[0].constraint->check(boost::any(-1e-9)));
  ASSERT_TRUE(def.declared[7].constraint);
  EXPECT_FALSE(def.declared[7].constraint->check(boost::any(-1)));
  EXPECT_EQ(boost::any_cast<std::string>(def.declared[1].value), "Da");
  EXPECT_EQ(mobilitycalibration_internal::defaultRawMassToleranceUnit, "Da");

  // Reading the declared defaults.
  Node node;
  // The built-in values differ from the declared ones, ppm against Da and 2 against 3 frames, so
  // the checks after setParameters fail if the declared values are not read. A node that never got
  // parameters works with the built-in set.
  EXPECT_EQ(node.settings().rawMassToleranceUnit, "ppm");  // before setParameters
  EXPECT_EQ(node.settings().minNumConsecutiveFrames, 2u);
  node.setParameters(def);
  auto const& s = node.settings();
  EXPECT_EQ(s.rawMassTolerance, 0.05);
  EXPECT_EQ(s.rawMassToleranceUnit, "Da");
  EXPECT_EQ(s.relativeOneOverK0Tolerance, 0.1);
  EXPECT_EQ(s.intensityThreshold, 0.0);
  EXPECT_EQ(s.minNumConsecutiveFrames, 3u);
  EXPECT_EQ(s.temperature, 305.0);
  EXPECT_EQ(s.molWeightOfGas, 28.0134);
  // refMZ is marked as required, but its declared default is an empty list, and setParameters
  // takes that without complaint.
  EXPECT_TRUE(s.refMZ.empty());
}

}  // namespace
}  // namespace qarn::algorithm
