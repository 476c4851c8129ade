/*
 * Tests how the LC-MS recalibration body declares its parameters, reads them and reports them. The
 * usual route starts from the declared defaults, overrides single keys in a recording set that
 * takes values without checking constraints, and passes the set to setParameters, which converts
 * names, refuses bad values with exceptions and logs the result. One test sends the same
 * declaration through the real parameter tree, where a bad value already fails at the assignment.
 * No spectra are processed; the expectations rest on the body's getters, its text form and the
 * captured log.
 */
#include "log_capture.hpp"
#include "recording_parameter_set.hpp"

#include <lcms-calibration/lcms_calibration.hpp>
#include <lcms-calibration/lcms_calibration_tables.hpp>
#include <lcms-calibration/reference_list_constraints.hpp>

#include <mavo/nodes/processing_event.hpp>
#include <parameters/all_of_constraint.hpp>
#include <parameters/parameter_set.hpp>

#include <gtest/gtest.h>

#include <limits>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

namespace qarn::algorithm {
namespace {

using test::RecordingParameterSet;
using DoubleLists = std::vector<std::vector<double>>;
using FloatLists = std::vector<std::vector<float>>;
using Strings = std::vector<std::string>;
using M = CalibrationCharacteristicsEnums::CalibrationModel;

// The calibration class takes its record type as a template argument; an empty one will do, since
// these tests stop at the parameters.
struct NoCharacteristics {};
using Body = LCMSCalibration<LCMSSpectrumTable, LCMSSpectrumTable, NoCharacteristics>;

RecordingParameterSet defaults() {
  RecordingParameterSet set;
  Body::getParameterDefinition(set);
  return set;
}

TEST(RecalibrationParameters, DeclarationTable) {
  RecordingParameterSet const set = defaults();
  double const largest = std::numeric_limits<double>::max();
  // Rows stand in declaration order and are compared by position. value(i) below uses the same
  // numbers, so a parameter inserted in the middle shifts both.
  struct Row {
    char const* key;
    bool required;
    bool constrained;
    char const* description;
  };
  Row const rows[] = {
      {"rawMassTolerance", true, true, "m/z tolerance for matching uncalibrated peaks"},
      {"rawMassToleranceUnit", true, false, "m/z tolerance unit"},
      {"segmentFreeLowerRtBoundaries", false, true,
       "vector of vector with lower rt boundaries for the reference peaks for segment-free calibration only"},
      {"segmentFreeUpperRtBoundaries", false, true,
       "vector of vector with upper rt boundaries for the reference peaks for segment-free calibration only"},
      {"segmentFreeCalibration", false, false,
       "flag indicating which algorithm to use: false = use calibration-segment, true = do not use calibration-segment, "
       "default = false"},
      {"segmentFreePeakIntensityCutoff", false, true, "Portion of max intensity a peak must have to be chosen for calibration"},
      {"segmentFreeMedianFilterMultiplicator", false, true,
       "Factor stretching the area around the median in which peaks are accepted, default = 0.3"},
      {"refMZ", true, true, "vector of vectors with m/z of reference peaks used for both calibration algorithms"},
      {"refMZGroupID", false, true, "vector of vectors with group ids of reference peaks, for calibration-segment calibration"},
      {"retentionTimeInSecondsStart", false, true, "begin (RT) of the calibration segment"},
      {"retentionTimeInSecondsEnd", false, true, "end (RT) of the calibration segment"},
      {"intensityThreshold", false, true, "minimal intensity of a calibrant"},
      {"saturationIntensity", false, true, "maximum intensity of a calibrant"},
      {"minimalNumberOfMatchingSpectra", false, true, "minimum size of the calibrant spectra block"},
      {"minimalFrequencyOfCalibrants", false, true, "minimum frequency of a calibrant in the calibrant block"},
      {"calibrationModels", false, true, "allowed calibration models"},
  };
  // Has to be fatal: with fewer declarations than rows the loop would read past the end.
  ASSERT_EQ(set.declarations.size(), std::size(rows));
  for (std::size_t i = 0; i < std::size(rows); ++i) {
    auto const& d = set.declarations[i];
    EXPECT_EQ(d.key, rows[i].key);
    EXPECT_EQ(d.required, rows[i].required) << d.key;
    EXPECT_EQ(d.constraint != nullptr, rows[i].constrained) << d.key;
    EXPECT_EQ(d.description, rows[i].description) << d.key;
  }
  auto const value = [&](std::size_t i) -> boost::any const& { return set.declarations[i].value; };
  // any_cast by value throws when the stored type differs, so these lines also fix the types: the
  // boundary lists hold float, the masses double and the counts int.
  EXPECT_EQ(boost::any_cast<double>(value(0)), 0.01);
  EXPECT_EQ(boost::any_cast<std::string>(value(1)), "Da");
  EXPECT_TRUE(boost::any_cast<FloatLists>(value(2)).empty());
  EXPECT_EQ(boost::any_cast<bool>(value(4)), false);
  EXPECT_EQ(boost::any_cast<double>(value(5)), 0.2);
  EXPECT_EQ(boost::any_cast<double>(value(6)), 0.3);
  EXPECT_TRUE(boost::any_cast<DoubleLists>(value(7)).empty());
  EXPECT_TRUE(boost::any_cast<std::vector<std::vector<int>>>(value(8)).empty());
  EXPECT_EQ(boost::any_cast<double>(value(9)), 0.0);
  EXPECT_EQ(boost::any_cast<double>(value(10)), largest);
  EXPECT_EQ(boost::any_cast<double>(value(11)), 5000.0);
  EXPECT_EQ(boost::any_cast<double>(value(12)), largest);
  EXPECT_EQ(boost::any_cast<int>(value(13)), 5);
  EXPECT_EQ(boost::any_cast<int>(value(14)), 4);
  EXPECT_EQ(set.declarations[0].constraint->description(), "in [0,1000] (double)");
  EXPECT_EQ(set.declarations[2].constraint, set.declarations[3].constraint) << "one constraint object for both lists";
  // The list constraints keep their reference-list rules and add a finite range per element.
  auto const partsOf = [&](std::size_t i) {
    // A constraint of another kind yields an empty vector, so the size assertions below end the
    // test before a part is indexed. EXPECT is used because ASSERT does not compile in a lambda
    // that returns a value.
    auto const* all = dynamic_cast<qarn::mavo::AllOfConstraint const*>(set.declarations[i].constraint.get());
    EXPECT_NE(all, nullptr) << set.declarations[i].key;
    return all == nullptr ? std::vector<std::shared_ptr<qarn::mavo::IConstraint const>>{} : all->parts();
  };
  ASSERT_EQ(partsOf(7).size(), 2u);
  EXPECT_NE(dynamic_cast<RefMZConstraint<DoubleLists> const*>(partsOf(7)[0].get()), nullptr);
  ASSERT_EQ(partsOf(2).size(), 2u);
  EXPECT_NE(dynamic_cast<RefRtConstraint<FloatLists> const*>(partsOf(2)[0].get()), nullptr);
  auto const& refMz = set.declarations[7].constraint;
  EXPECT_TRUE(refMz->check(boost::any(DoubleLists{{322.05, 622.03}})));
  // 1e300 is finite and still refused: a mass has to lie within a bounded range, not merely be a
  // number.
  for (double bad : {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(), 1e300}) {
    EXPECT_FALSE(refMz->check(boost::any(DoubleLists{{322.05, bad}}))) << bad;
  }
  EXPECT_FALSE(set.declarations[2].constraint->check(
      boost::any(FloatLists{{1.0f, std::numeric_limits<float>::quiet_NaN()}})));
  auto const& models = set.declarations[15].constraint;
  EXPECT_TRUE(models->check(boost::any(Strings{"Linear Minimal Peaks", "Quadratic", "HPC Polynomial Degree 10"})));
  EXPECT_FALSE(models->check(boost::any(Strings{"Cubic"})));
}

TEST(RecalibrationParameters, DefaultsConfigureTheBody) {
  RecordingParameterSet const set = defaults();
  Body body;
  body.setParameters(set);
  // When no models are chosen, the two enhanced ones come first, followed by the polynomials of
  // degree 6 to 10. Linear and the minimal peak models have to be named explicitly.
  EXPECT_EQ(body.calibrationModels(),
            (std::vector<M::model>{M::EnhancedQuadratic, M::EnhancedCubic, M::HPCDegree6, M::HPCDegree7, M::HPCDegree8,
                                   M::HPCDegree9, M::HPCDegree10}));
  EXPECT_EQ(body.massTolerance().unit, MassToleranceUnit::Da);
  EXPECT_EQ(body.massTolerance().value, 0.01);
  EXPECT_EQ(body.minimalNumberOfMatchingSpectra(), 5);
  EXPECT_EQ(body.minimalFrequencyOfCalibrants(), 4);
  EXPECT_FALSE(body.segmentFreeCalibration());
}

TEST(RecalibrationParameters, TheRealParameterTreeAcceptsTheDefinition) {
  mavo::ParameterSet set("Calibration");
  Body::getParameterDefinition(set);
  // These three are the required parameters; the optional ones that are not set here come from
  // their declared defaults.
  set.setParameterValue("rawMassTolerance", boost::any(0.02));
  set.setParameterValue("rawMassToleranceUnit", boost::any(std::string("Da")));
  set.setParameterValue("refMZ", boost::any(DoubleLists{{322.05, 622.03, 922.01}}));
  set.setParameterValue("calibrationModels", boost::any(Strings{"Linear", "Linear"}));
  // The tree runs the constraint on assignment and throws, leaving the earlier value in place, so
  // setParameters below still sees Linear twice.
  EXPECT_THROW(set.setParameterValue("calibrationModels", boost::any(Strings{"Cubic"})), std::exception);
  Body body;
  body.setParameters(set);
  EXPECT_EQ(body.calibrationModels(), (std::vector<M::model>{M::Linear, M::Linear}));
  EXPECT_EQ(body.referenceMassLists(), (DoubleLists{{322.05, 622.03, 922.01}}));
}

TEST(RecalibrationParameters, ModelLists) {
  struct Case {
    Strings names;
    std::vector<M::model> models;
  };
  // Names map to models one by one in the given order: repeats are kept, and an empty list stays
  // empty rather than falling back on the defaults.
  Case const cases[] = {
      {{"Linear", "Linear"}, {M::Linear, M::Linear}},
      {{}, {}},
      {{"HPC Polynomial Degree 10", "Linear Minimal Peaks", "Enhanced Quadratic Minimal Peaks"},
       {M::HPCDegree10, M::LinearMinimalPeaks, M::EnhancedQuadraticMinimalPeaks}},
  };
  for (Case const& c : cases) {
    RecordingParameterSet set = defaults();
    set.set("calibrationModels", c.names);
    Body body;
    body.setParameters(set);
    EXPECT_EQ(body.calibrationModels(), c.models);
  }
}

TEST(RecalibrationParameters, UnknownModelNameIsRefused) {
  RecordingParameterSet set = defaults();
  // The recording set stores Cubic without complaint, so it is setParameters itself that has to
  // refuse it. The valid name ahead of it does not rescue the list.
  set.set("calibrationModels", Strings{"Linear", "Cubic"});
  Body body;
  try {
    body.setParameters(set);
    FAIL() << "accepted Cubic";
  } catch (std::runtime_error const& e) {
    // The message is compared as a whole, so a change to its wording or spacing shows up here.
    EXPECT_EQ(std::string(e.what()),
              "CalibrationModel::fromString: Cubicis not a valid calibration model. Allowed modes are 'Enhanced "
              "Quadratic', 'Enhanced Cubic', 'HPC Polynomial Degree 6',  'HPC Polynomial Degree 7',  'HPC Polynomial "
              "Degree 8',  'HPC Polynomial Degree 9',  'HPC Polynomial Degree 10'.");
  }
}

TEST(RecalibrationParameters, UnknownToleranceUnitIsRefused) {
  RecordingParameterSet set = defaults();
  // The unit is converted while the parameters are read, so an unknown one fails here and not in
  // the first calibration run.
  set.set("rawMassToleranceUnit", std::string("mDa"));
  Body body;
  EXPECT_THROW(body.setParameters(set), std::runtime_error);
}

TEST(RecalibrationParameters, NegativeCountsAreRefusedNamingTheKey) {
  for (char const* key : {"minimalFrequencyOfCalibrants", "minimalNumberOfMatchingSpectra"}) {
    RecordingParameterSet set = defaults();
    set.set(key, -1);
    Body body;
    try {
      body.setParameters(set);
      ADD_FAILURE() << key << " accepted -1";
    } catch (std::invalid_argument const& e) {
      // Both counts fail with the same exception type, so the message has to carry the key in
      // single quotes to tell which one was wrong.
      EXPECT_NE(std::string(e.what()).find(std::string("'") + key + "'"), std::string::npos) << e.what();
    }
    // Zero is still allowed, and the same body takes it after the failed attempt, so a refusal
    // does not make the object unusable.
    set.set(key, 0);
    EXPECT_NO_THROW(body.setParameters(set)) << key;
  }
}

TEST(RecalibrationParameters, ReferenceListsSortedOnlyInSegmentMode) {
  for (bool const segmentFree : {false, true}) {
    RecordingParameterSet set = defaults();
    // Unsorted and with a duplicate on purpose. Segment mode sorts the list and drops the repeat.
    // Segment-free mode has to leave it alone because the time boundaries go by position: the two
    // 300.5 entries have the windows 10 to 15 and 30 to 35.
    set.set("refMZ", DoubleLists{{300.5, 100.0, 300.5}});
    set.set("segmentFreeCalibration", segmentFree);
    set.set("segmentFreeLowerRtBoundaries", FloatLists{{10.f, 20.f, 30.f}});
    set.set("segmentFreeUpperRtBoundaries", FloatLists{{15.f, 25.f, 35.f}});
    Body body;
    body.setParameters(set);
    EXPECT_EQ(body.referenceMassLists(), segmentFree ? (DoubleLists{{300.5, 100.0, 300.5}}) : (DoubleLists{{100.0, 300.5}}));
  }
}

std::string eventOf(RecordingParameterSet const& set) {
  Body body;
  try {
    // Only a ProcessingEvent is turned into a name; another exception escapes and fails the
    // calling test. Parameters that are accepted give "(none)".
    body.setParameters(set);
  } catch (mavo::ProcessingEvent const& e) {
    EXPECT_EQ(e.getInfo(), "");
    return e.getName();
  }
  return "(none)";
}

TEST(RecalibrationParameters, SegmentFreeShapeEvents) {
  struct Case {
    bool segmentFree;
    FloatLists lower, upper;
    std::string event;
    char const* infoLine;
  };
  FloatLists const two{{1.f, 2.f}, {3.f, 4.f}};
  // Segment-free mode needs as many lower and upper boundary lists as reference lists, here two,
  // and equal lengths between lower and upper: 2 and 3 against 2 and 2 is refused. Outside that
  // mode neither is looked at, so the last case passes with one list against none.
  Case const cases[] = {
      {true, {{1.f, 2.f}}, two, "ReferenceMzToRtMissmatch",
       "outer dimensions for reference m/z values and reference rt limits do not match"},
      {true, two, {{1.f, 2.f}}, "ReferenceMzToRtMissmatch",
       "outer dimensions for reference m/z values and reference rt limits do not match"},
      {true, {{1.f, 2.f}, {3.f, 4.f, 5.f}}, two, "ReferenceRtMissMatch",
       "no calibration possible because reference rt limits (lower boundaries, upper boundaries) do not have the same "
       "dimensions"},
      {true, two, two, "(none)", nullptr},
      // Lengths against the reference lists are not compared here.
      {true, {{1.f, 2.f, 3.f}, {3.f, 4.f}}, {{1.f, 2.f, 3.f}, {3.f, 4.f}}, "(none)", nullptr},
      {false, {{1.f, 2.f}}, {}, "(none)", nullptr},
  };
  for (Case const& c : cases) {
    RecordingParameterSet set = defaults();
    set.set("refMZ", DoubleLists{{100.0, 200.0}, {300.0, 400.0}});
    set.set("segmentFreeCalibration", c.segmentFree);
    set.set("segmentFreeLowerRtBoundaries", c.lower);
    set.set("segmentFreeUpperRtBoundaries", c.upper);
    std::string event;
    std::string const out = test::capturedLog([&] { event = eventOf(set); });
    EXPECT_EQ(event, c.event);
    // A null infoLine leaves the log unchecked; it does not assert that nothing was logged.
    if (c.infoLine) {
      EXPECT_NE(out.find(std::string("[INFO ] qarn.algorithm.LcmsCalibration: ") + c.infoLine + "\n"), std::string::npos)
          << out;
    }
  }
}

TEST(RecalibrationParameters, EventListLeavesOutTheShapeEvents) {
  std::set<std::string> events;
  // setParameters can throw ReferenceMzToRtMissmatch and ReferenceRtMissMatch although they are
  // not in this list, so a handler built from the list alone does not cover them.
  Body::getEventList(events);
  EXPECT_EQ(events, (std::set<std::string>{"CalibrantSpectraRTWindowInvalid", "NoReferenceMZLists", "NotEnoughCalibrants",
                                           "CalibrationNotPossibleForNumericalReasons",
                                           "TemperatureCompensationNotPossible", "ReferenceMZListsGroupIDMismatch"}));
  using E = CalibrationCharacteristicsEnums::ProcessingEvents;
  // The exact spelling matters, since a thrown event is identified by this name.
  EXPECT_EQ(E::toString(E::ReferenceMzToRtMissmatch), "ReferenceMzToRtMissmatch");
  EXPECT_EQ(E::toString(E::ReferenceRtMissMatch), "ReferenceRtMissMatch");
  EXPECT_EQ(E::toString(E::NoReferenceRtLists), "NoReferenceRtLists");
  EXPECT_EQ(E::toString(static_cast<E::events>(9)), "");
}

TEST(RecalibrationParameters, TextForm) {
  RecordingParameterSet set = defaults();
  // Given in descending order, the masses come out ascending in the text, because the body prints
  // its own sorted list and not the input.
  set.set("refMZ", DoubleLists{{200.25, 100.5}});
  set.set("calibrationModels", Strings{"Linear", "HPC Polynomial Degree 6"});
  set.set("rawMassTolerance", 5.0);
  set.set("rawMassToleranceUnit", std::string("ppm"));
  set.set("retentionTimeInSecondsStart", 12.5);
  set.set("retentionTimeInSecondsEnd", 80.0);
  Body body;
  std::string const out = test::capturedLog([&] { body.setParameters(set); });
  // The tolerance unit is printed as its number, 0 for ppm, lists keep a comma after every
  // element, and an unset upper limit shows as the largest double in six digits. setParameters
  // logs this same text at debug level.
  std::string const expected =
      "parameters: {rawMassTolerance = 5, rawMassToleranceUnit = 0, referenceMassLists (mass calibrants): "
      "[[100.5,200.25,]], GroupIds: [], retentionTimeInSecondsStart = 12.5 s, retentionTimeInSecondsEnd = 80 s, "
      "intensityThreshold = 5000, saturationIntensity = 1.79769e+308, minimalNumberOfMatchingSpectra = 5, "
      "minimalFrequencyOfCalibrants = 4, calibrationModels = [Linear,HPC Polynomial Degree 6,]";
  EXPECT_EQ(body.parametersToString(), expected);
  EXPECT_NE(out.find("[DEBUG] qarn.algorithm.LcmsCalibration: " + expected + "\n"), std::string::npos) << out;

  // Two group lists beside a single mass list get through setParameters, and the text shows them
  // as given.
  set.set("refMZGroupID", std::vector<std::vector<int>>{{1, 2}, {3}});
  body.setParameters(set);
  EXPECT_NE(body.parametersToString().find("GroupIds: [[1,2,][3,]], "), std::string::npos);
}

}  // namespace
}  // namespace qarn::algorithm
