// The factories that choose a model from constants: the choice within each family (a NaN counts as
// not 0; the ion-trap bound is not taken absolute; FTMS by calibration mode), the dispatch on the
// functional record's kind, the FTMS factory from plain values, the single-class factories and
// every error text.

#include "calibration_test_support.hpp"
#include "model_test_support.hpp"
#include "trap_ftms_model_test_support.hpp"

#include <calibration-core/factories/constants_factories.hpp>
#include <calibration-core/factories/transformator_factories.hpp>
#include <calibration-core/transformation/decorators/calibration_transformator_hpc.hpp>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <stdexcept>
#include <string>
#include <typeindex>
#include <typeinfo>

using namespace qarn::calibration;
using namespace qarn::calibration::test;
using Transformation::CalibrationTransformatorHPC;

namespace {

// NaN compares unequal to every number and fails every ordering test. A choice written as "equals
// 0" or "within the bound" therefore sends it to the fuller model, which the NaN rows below pin
// down.
double const nan = std::numeric_limits<double>::quiet_NaN();

// Gives the exact runtime class, so a class derived from the expected one would not match. The
// pointer is dereferenced unchecked and must not be empty.
std::type_index kindOf(std::unique_ptr<ICalibrationTransformator> const& t) { return dynamicType(*t); }

/// FTMS functional constants that accept any calibration mode (the library's records refuse most).
class AnyModeFtmsConstants : public virtual ICalibrationConstantsFunctionalFTMS04 {
public:
  // The mode is stored without a check, so values such as -1 and 7 can reach the factory. The
  // class offers only the FTMS04 view of a record, which the mode 1 case in FtmsByCalibrationMode
  // depends on.
  explicit AnyModeFtmsConstants(int mode) : mode_(mode) {}
  std::unique_ptr<ICloneable> Clone() const override { return std::make_unique<AnyModeFtmsConstants>(*this); }
  int GetCalibMode() const override { return mode_; }
  void SetCalibMode(int const& mode) override { mode_ = mode; }
  // Equality is false even for the record itself, so this class is no use in tests that compare
  // constants.
  bool Equals(ICalibrationConstantsFunctionalPtr const&) const override { return false; }
  int GetStrategyID() const override { return 3; }
  void AssimilateIndexOffset(double) override {}
  std::string ToString() const override { return {}; }
  int GetFTMSRawMode() const override { return 0; }
  // The setters other than SetCalibMode drop their argument, and the matching getters return fixed
  // values. The mode is the only state, and a clone carries it along.
  void SetFTMSRawMode(int const&) override {}
  bool IsSpaceChargeCorrected() const override { return false; }
  double GetBeta() const override { return 0.0; }
  void SetBeta(double const&) override {}
  double GetFrequencyHigh() const override { return 1.0; }
  void SetFrequencyHigh(double const&) override {}

private:
  int mode_;
};

// The choice is an exact comparison of c2 with 0, without a tolerance. Negative zero equals zero
// and gives the linear model, while 1e-300 is already enough for the quadratic one.
TEST(ModelChoice, TimeOfFlightFirstGenerationByC2) {
  auto const physical = createCalibrationConstantsPhysicalTOF(2000.0, 0.25);
  struct Case {
    double c2;
    std::type_index expected;
  } const cases[] = {
      {0.0, typeid(CalibrationTransformatorTOFLinear)},
      {-0.0, typeid(CalibrationTransformatorTOFLinear)},
      {1e-300, typeid(CalibrationTransformatorTOFQuadratic)},
      {nan, typeid(CalibrationTransformatorTOFQuadratic)},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.c2);
    auto const functional = createCalibrationConstantsFunctionalTOF1(150.0, 4e5, c.c2);
    // The family factory and the general dispatcher are checked on the same records, so that the
    // two entry points cannot drift apart in their choice.
    EXPECT_EQ(kindOf(createTransformatorTof(functional, physical)), c.expected);
    EXPECT_EQ(kindOf(createTransformator(functional, physical)), c.expected);
  }
  // The plain-value form builds the records in the order time delay, time base, c0, c1, c2.
  auto const plain = createTransformatorTof(2000.0, 0.25, 150.0, 4e5, 1e-3);
  EXPECT_EQ(kindOf(plain), typeid(CalibrationTransformatorTOFQuadratic));
  // Index 40000 is the raw time 2000 + 40000 * 0.25 = 12000. Two doubles swapped on the way into
  // the records would still compile but give another mass. Exact equality holds because both sides
  // run the same model on the same constants.
  EXPECT_EQ(plain->IndexToMass(40000), tof1Quadratic(150.0, 4e5, 1e-3, {2000.0, 0.25}).IndexToMass(40000));
}

// A nonzero dm or c3 alone selects the cubic model, whatever c2 is; c2 decides between linear and
// quadratic only when both are 0. The row with c2 = 1e-3, c3 = 0 and dm = 2 is therefore cubic,
// not quadratic.
TEST(ModelChoice, TimeOfFlightSecondGenerationByShiftThenC3ThenC2) {
  auto const physical = createCalibrationConstantsPhysicalTOF(2000.0, 0.25);
  struct Case {
    double c2, c3, dm;
    std::type_index expected;
  } const cases[] = {
      {0.0, 0.0, 0.0, typeid(CalibrationTransformatorTOF2Linear)},
      {0.0, 0.0, 1e-300, typeid(CalibrationTransformatorTOF2Cubic)},
      {0.0, 0.0, nan, typeid(CalibrationTransformatorTOF2Cubic)},
      {0.0, 1e-9, 0.0, typeid(CalibrationTransformatorTOF2Cubic)},
      {0.0, nan, 0.0, typeid(CalibrationTransformatorTOF2Cubic)},
      {1e-3, 0.0, 0.0, typeid(CalibrationTransformatorTOF2Quadratic)},
      {nan, 0.0, 0.0, typeid(CalibrationTransformatorTOF2Quadratic)},
      {1e-3, 0.0, 2.0, typeid(CalibrationTransformatorTOF2Cubic)},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(testing::Message() << c.c2 << " " << c.c3 << " " << c.dm);
    auto const functional = createCalibrationConstantsFunctionalTOF2(150.0, 4e5, c.c2, c.c3, c.dm);
    EXPECT_EQ(kindOf(createTransformatorTof2(functional, physical)), c.expected);
    EXPECT_EQ(kindOf(createTransformator(functional, physical)), c.expected);
  }
}

// The rows fit an upper bound that scales with a1 and keeps its sign. For a1 = 1, a2 = 1e-10 is
// within it and 2e-9 is not. For a1 = -1 the bound is negative, so even a2 = 0 exceeds it and the
// quadratic model is chosen. For a1 = 0 the bound is 0, and a2 = 0 still counts as within.
TEST(ModelChoice, IonTrapBoundIsNotTakenAbsolute) {
  auto const physical = createCalibrationConstantsPhysicalHalvery(10.0, 20.0);
  struct Case {
    double a1, a2;
    std::type_index expected;
  } const cases[] = {
      {1.0, 0.0, typeid(CalibrationTransformatorHalveryLinear)},
      {1.0, 1e-10, typeid(CalibrationTransformatorHalveryLinear)},
      {1.0, -1e-9, typeid(CalibrationTransformatorHalveryLinear)},
      {1.0, 2e-9, typeid(CalibrationTransformatorHalveryQuadratic)},
      {-1.0, 0.0, typeid(CalibrationTransformatorHalveryQuadratic)},
      {0.0, 0.0, typeid(CalibrationTransformatorHalveryLinear)},
      {1.0, nan, typeid(CalibrationTransformatorHalveryQuadratic)},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(testing::Message() << c.a1 << " " << c.a2);
    auto const functional = createCalibrationConstantsFunctionalHalvery(0.5, c.a1, c.a2);
    EXPECT_EQ(kindOf(createTransformatorTrap(functional, physical)), c.expected);
    EXPECT_EQ(kindOf(createTransformator(functional, physical)), c.expected);
  }
}

// Modes 0 and 4 share one model class, and modes 1 and 5 the other. The rest of the test covers
// the modes that have no model.
TEST(ModelChoice, FtmsByCalibrationMode) {
  auto const physical = ftmsPhysical({});
  EXPECT_EQ(kindOf(createTransformatorIcr(createCalibrationConstantsFunctionalFTMS04(-2.0, 1e8, 4), physical)),
            typeid(CalibrationTransformatorFTMS04));
  EXPECT_EQ(kindOf(createTransformatorIcr(createCalibrationConstantsFunctionalFTMS04(-2.0, 1e8, 0), physical)),
            typeid(CalibrationTransformatorFTMS04));
  EXPECT_EQ(kindOf(createTransformator(createCalibrationConstantsFunctionalFTMS1356(1e3, -2.0, 1e8, 5), physical)),
            typeid(CalibrationTransformatorFTMS15));
  EXPECT_EQ(kindOf(createTransformator(createCalibrationConstantsFunctionalFTMS1356(1e3, -2.0, 1e8, 1), physical)),
            typeid(CalibrationTransformatorFTMS15));

  struct Refused {
    int mode;
    std::string message;
    // Selects the exception type to expect. std::invalid_argument is a logic_error and not a
    // runtime_error, so a caller that catches one of the two does not get the other: known but
    // unsupported modes raise the first, numbers outside 0..6 the second.
    bool invalidArgument;
  } const refused[] = {
      {3, "createTransformatorIcr: mode 3 and 6 not supported", true},
      {6, "createTransformatorIcr: mode 3 and 6 not supported", true},
      {2, "createTransformatorIcr: mode 2 not supported", true},
      {-1, "createTransformatorIcr: unknown ftms mode. Expected 0..6, but CalibMode = -1", false},
      {7, "createTransformatorIcr: unknown ftms mode. Expected 0..6, but CalibMode = 7", false},
  };
  for (auto const& r : refused) {
    SCOPED_TRACE(r.mode);
    // The library's own records refuse most of these modes when they are built, so the error would
    // come from the record and never reach the factory under test.
    ICalibrationConstantsFunctionalPtr const functional(new AnyModeFtmsConstants(r.mode));
    // Wrapping the call in a lambda delays it until messageOf runs it and can catch the exception.
    auto const build = [&] { createTransformatorIcr(functional, physical); };
    if (r.invalidArgument) {
      EXPECT_EQ(messageOf<std::invalid_argument>(build), r.message);
    } else {
      EXPECT_EQ(messageOf<std::runtime_error>(build), r.message);
    }
  }
  // A record of the other FTMS kind reaches the model empty, which refuses it.
  ICalibrationConstantsFunctionalPtr const mode1(new AnyModeFtmsConstants(1));
  EXPECT_EQ(messageOf<std::invalid_argument>([&] { createTransformatorIcr(mode1, physical); }),
            "clone(boost::shared_ptr<T>) expects a non-null pointer");
}

// Compensated records are sorted by the same rules as plain ones: c2 = 0 gives the linear model,
// and c2 = 1e-3 with c3 = dm = 0 the quadratic one. The strategy numbers 9 and 13 show that the
// model still reports the compensated record, since plain TOF1 and TOF2 constants carry 1 and 12.
TEST(ModelChoice, TemperatureCompensatedConstantsCountAsTheirGeneration) {
  auto const physical = createCalibrationConstantsPhysicalTOF(2000.0, 0.25);
  auto const tof1 = createTransformator(compensatedTOF1(150.0, 4e5, 0.0), physical);
  EXPECT_EQ(kindOf(tof1), typeid(CalibrationTransformatorTOFLinear));
  EXPECT_EQ(tof1->GetStrategyID(), 9);
  auto const tof2 = createTransformator(compensatedTOF2(150.0, 4e5, 1e-3, 0.0, 0.0), physical);
  EXPECT_EQ(kindOf(tof2), typeid(CalibrationTransformatorTOF2Quadratic));
  EXPECT_EQ(tof2->GetStrategyID(), 13);
}

TEST(Dispatch, EachFamilyConvertsLikeTheModelBuiltDirectly) {
  Grid const grid{2000.0, 0.25};
  struct Case {
    char const* name;
    std::unique_ptr<ICalibrationTransformator> built;
    std::function<double(int)> direct;
  };
  // Case holds a unique_ptr and cannot be copied, so the entries are pushed as temporaries and
  // moved in. An initializer list would need copies and would not compile.
  std::vector<Case> cases;
  // The constants must lead the dispatcher to the class that the direct builder names, here
  // quadratic because c2 is not 0. Setting c2 to 0 would make the two sides different classes. The
  // lambda refers to grid, which outlives the vector.
  cases.push_back({"TOF1", createTransformator(createCalibrationConstantsFunctionalTOF1(150.0, 4e5, 1e-3), physical(grid)),
                   [&](int i) { return tof1Quadratic(150.0, 4e5, 1e-3, grid).IndexToMass(i); }});
  cases.push_back({"TOF2", createTransformator(createCalibrationConstantsFunctionalTOF2(150.0, 4e5, 1e-3, 1e-7, 2.0), physical(grid)),
                   [&](int i) { return tof2Cubic(150.0, 4e5, 1e-3, 1e-7, 2.0, grid).IndexToMass(i); }});
  // With a1 = 0.1, a second coefficient of 1e-6 is far above the bound checked in
  // IonTrapBoundIsNotTakenAbsolute, so the dispatcher picks the quadratic model.
  cases.push_back({"trap", createTransformator(createCalibrationConstantsFunctionalHalvery(0.5, 0.1, 1e-6),
                                               createCalibrationConstantsPhysicalHalvery(10.0, 20.0)),
                   [](int i) { return trapQuadratic(0.5, 0.1, 1e-6, 10.0, 20.0).IndexToMass(i); }});
  cases.push_back({"linear", createTransformator(createCalibrationConstantsFunctionalLinear(0.5, 2.0),
                                                 createCalibrationConstantsPhysicalLinear(3.0, 0.5)),
                   [](int i) { return linearModel(0.5, 2.0, 3.0, 0.5).IndexToMass(i); }});
  cases.push_back({"FTMS04", createTransformator(createCalibrationConstantsFunctionalFTMS04(-2.0, 1e8, 0), ftmsPhysical({})),
                   [](int i) { return ftms04(-2.0, 1e8, 0).IndexToMass(i); }});
  for (auto const& c : cases) {
    SCOPED_TRACE(c.name);
    // The comparison is exact, not approximate: the same class with the same constants has to
    // produce the same double.
    for (int i : {0, 17, 500}) EXPECT_EQ(c.built->IndexToMass(i), c.direct(i));
  }
}

// The functional record is looked at first. If it belongs to a known family, an unsuitable or
// absent physical record gives the "types differ" text; if there is no functional record, the text
// is "type unknown" whether or not a physical one is given.
TEST(Dispatch, Errors) {
  auto const tof1 = createCalibrationConstantsFunctionalTOF1(150.0, 4e5, 0.0);
  auto const tofPhysical = createCalibrationConstantsPhysicalTOF();
  std::string const typesDiffer = "createTransformator: invalid calibration constants: types differ";
  std::string const typeUnknown = "createTransformator: invalid transformator: type unknown";
  struct Case {
    char const* name;
    ICalibrationConstantsFunctionalPtr functional;
    ICalibrationConstantsPhysicalPtr physical;
    std::string message;
  } const cases[] = {
      {"TOF1 with FTMS physical", tof1, ftmsPhysical({}), typesDiffer},
      {"TOF1 without physical", tof1, nullptr, typesDiffer},
      {"TOF2 with ion-trap physical", createCalibrationConstantsFunctionalTOF2(),
       createCalibrationConstantsPhysicalHalvery(), typesDiffer},
      {"FTMS with TOF physical", createCalibrationConstantsFunctionalFTMS04(), tofPhysical, typesDiffer},
      {"ion trap with linear physical", createCalibrationConstantsFunctionalHalvery(),
       createCalibrationConstantsPhysicalLinear(), typesDiffer},
      // Every physical record of the library offers the linear view, so only none is refused here.
      {"linear without physical", createCalibrationConstantsFunctionalLinear(), nullptr, typesDiffer},
      {"no functional", nullptr, tofPhysical, typeUnknown},
      {"nothing", nullptr, nullptr, typeUnknown},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(messageOf<std::invalid_argument>([&] { createTransformator(c.functional, c.physical); }), c.message);
  }
  // The "nothing" row above has already proved that this call throws. It is repeated to get hold
  // of the exception object, which messageOf reduces to its text, and to check that a stack trace
  // is attached.
  try {
    createTransformator(nullptr, nullptr);
  } catch (std::exception const& e) {
    EXPECT_TRUE(hasStackTrace(e));
  }
}

// Each family factory checks the kind of the functional record itself. The two TOF generations are
// not interchangeable: a TOF2 record is refused by the TOF1 factory and a TOF1 record by the TOF2
// factory.
TEST(Dispatch, FamilyFactoriesRefuseOtherRecords) {
  auto const physical = createCalibrationConstantsPhysicalTOF();
  auto const linear = createCalibrationConstantsFunctionalLinear();
  EXPECT_EQ(messageOf<std::invalid_argument>([&] { createTransformatorTof(linear, physical); }),
            "createTransformatorTof: funcConsts is not of type ICalibrationConstantsFunctionalTOF1");
  EXPECT_EQ(messageOf<std::invalid_argument>([&] { createTransformatorTof(createCalibrationConstantsFunctionalTOF2(), physical); }),
            "createTransformatorTof: funcConsts is not of type ICalibrationConstantsFunctionalTOF1");
  EXPECT_EQ(messageOf<std::invalid_argument>([&] { createTransformatorTof2(createCalibrationConstantsFunctionalTOF1(), physical); }),
            "createTransformatorTof2: funcConsts is not of type ICalibrationConstantsFunctionalTOF2");
  EXPECT_EQ(messageOf<std::invalid_argument>([&] { createTransformatorTrap(linear, physical); }),
            "createTransformatorTrap: funcConsts is not of type ICalibrationConstantsFunctionalHalvery");
  // An empty functional pointer gets the same error as a record of the wrong kind, so the text
  // does not tell the two apart.
  EXPECT_EQ(messageOf<std::invalid_argument>([&] { createTransformatorIcr(nullptr, physical); }),
            "createTransformatorIcr: expected ICalibrationConstantsFunctionalFTMS");
  // Called directly, a family factory hands a physical record of another kind to the model as empty.
  EXPECT_EQ(messageOf<std::invalid_argument>(
                [&] { createTransformatorTof(createCalibrationConstantsFunctionalTOF1(), ftmsPhysical({})); }),
            "clone(boost::shared_ptr<T>) expects a non-null pointer");
}

TEST(FtmsFromPlainValues, RecordsAreFilledAsTheModesSay) {
  Axis const axis{100000.0, 900000.0, 1001};
  // Modes 0 and 4: beta and frequency high; alpha and the tilt flag take no part.
  auto const m4 = createTransformatorIcr(axis.size, 4, 0, true, axis.low, axis.width, 123.0, -2.0, 1e8);
  EXPECT_EQ(kindOf(m4), typeid(CalibrationTransformatorFTMS04));
  EXPECT_EQ(m4->GetCalibMode(), 4);
  // Indices 0 and 1000 are the two ends of the 1001-point axis, and 300 is a point inside it.
  for (int i : {0, 300, 1000}) EXPECT_EQ(m4->IndexToMass(i), ftms04(-2.0, 1e8, 4, 0, axis).IndexToMass(i));

  // Modes 1 and 5: alpha, beta, frequency high and the tilt flag of the constants.
  auto const m5 = createTransformatorIcr(axis.size, 5, 1, true, axis.low, axis.width, 1e3, -2.0, 1e8);
  EXPECT_EQ(kindOf(m5), typeid(CalibrationTransformatorFTMS15));
  auto const f5 = boost::dynamic_pointer_cast<ICalibrationConstantsFunctionalFTMS1356>(m5->GetFunctionalConstants());
  // The cast yields an empty pointer if the record is of another kind, so the test has to stop
  // here before the record is dereferenced.
  ASSERT_TRUE(f5);
  EXPECT_TRUE(f5->GetTilt());
  EXPECT_EQ(f5->GetAlpha(), 1e3);
  EXPECT_EQ(f5->GetFTMSRawMode(), 1);
  auto const p5 = boost::dynamic_pointer_cast<ICalibrationConstantsPhysicalFTMS>(m5->GetPhysicalConstants());
  ASSERT_TRUE(p5);
  EXPECT_EQ(p5->GetSize(), axis.size);
  // The calibration mode and the raw mode are kept in the physical record as well as in the
  // functional one, so the factory has to fill both.
  EXPECT_EQ(p5->GetCalibMode(), 5);
  EXPECT_EQ(p5->GetFTMSRawMode(), 1);
  EXPECT_EQ(p5->GetFrequencyLow(), axis.low);
  EXPECT_EQ(p5->GetFrequencyWidth(), axis.width);
  for (int i : {0, 300, 1000}) EXPECT_EQ(m5->IndexToMass(i), ftms15(1e3, -2.0, 1e8, 5, 1, axis).IndexToMass(i));

  // The shared single-class form takes its doubles in another order.
  auto const shared = createCalibrationTransformatorFTMS(1e3, -2.0, axis.low, 1e8, axis.width, 1001u, false, 1, 0);
  for (int i : {0, 300, 1000}) EXPECT_EQ(shared->IndexToMass(i), ftms15(1e3, -2.0, 1e8, 1, 0, axis).IndexToMass(i));
}

// The mode passes three gates in turn. Numbers outside 0..6 fail first with a runtime_error, mode
// 2 is then refused while the constants are built, and modes 3 and 6 get as far as the choice of
// model. The text for 7 and -1 differs from the one createTransformatorIcr gives when it is handed
// a ready record.
TEST(FtmsFromPlainValues, Errors) {
  struct Case {
    int mode;
    std::string message;
    bool invalidArgument;
  } const cases[] = {
      {7, "unknown icr mode in serialization", false},
      {-1, "unknown icr mode in serialization", false},
      {2, "createConstantsFunctionalIcr: mode 2 not supported", true},
      // The constants accept modes 3 and 6; the model factory refuses them.
      {3, "createTransformatorIcr: mode 3 and 6 not supported", true},
      {6, "createTransformatorIcr: mode 3 and 6 not supported", true},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.mode);
    auto const build = [&] { createTransformatorIcr(1001, c.mode, 0, false, 1e5, 9e5, 0.0, -2.0, 1e8); };
    if (c.invalidArgument) {
      EXPECT_EQ(messageOf<std::invalid_argument>(build), c.message);
    } else {
      EXPECT_EQ(messageOf<std::runtime_error>(build), c.message);
    }
  }
}

TEST(SingleClassFactories, BuildTheirClassOrRefuseEmptyRecords) {
  Grid const grid{2000.0, 0.25};
  // Both functional records have a zero quadratic term, so the choosing factories would build
  // linear models from them. The quadratic factories below must still build the quadratic classes.
  auto const tof1 = createCalibrationConstantsFunctionalTOF1(150.0, 4e5, 0.0);
  auto const trap = createCalibrationConstantsFunctionalHalvery(0.5, 0.1, 0.0);
  auto const trapPhysical = createCalibrationConstantsPhysicalHalvery();
  EXPECT_EQ(dynamicType(*createCalibrationTransformatorTOFLinear(tof1, physical(grid))),
            typeid(CalibrationTransformatorTOFLinear));
  // The class is the one named, whatever the constants would choose.
  EXPECT_EQ(dynamicType(*createCalibrationTransformatorTOFQuadratic(tof1, physical(grid))),
            typeid(CalibrationTransformatorTOFQuadratic));
  EXPECT_EQ(dynamicType(*createCalibrationTransformatorHalveryLinear(trap, trapPhysical)),
            typeid(CalibrationTransformatorHalveryLinear));
  EXPECT_EQ(dynamicType(*createCalibrationTransformatorHalveryQuadratic(trap, trapPhysical)),
            typeid(CalibrationTransformatorHalveryQuadratic));
  EXPECT_EQ(dynamicType(*createCalibrationTransformatorFTMS04(createCalibrationConstantsFunctionalFTMS04(),
                                                             ftmsPhysical({}))),
            typeid(CalibrationTransformatorFTMS04));
  EXPECT_EQ(dynamicType(*createCalibrationTransformatorFTMS15(createCalibrationConstantsFunctionalFTMS1356(),
                                                             ftmsPhysical({}))),
            typeid(CalibrationTransformatorFTMS15));
  EXPECT_EQ(dynamicType(*createCalibrationTransformatorLinear(createCalibrationConstantsFunctionalLinear(),
                                                             createCalibrationConstantsPhysicalLinear())),
            typeid(CalibrationTransformatorLinear));
  // No choice or type check comes first here: the empty physical record is refused when the model
  // tries to clone it.
  EXPECT_EQ(messageOf<std::invalid_argument>([&] { createCalibrationTransformatorTOFLinear(tof1, nullptr); }),
            "clone(boost::shared_ptr<T>) expects a non-null pointer");
}

TEST(HpcFactories, DecorateADeepCopyWithTheCorrectionOn) {
  ICalibrationTransformatorPtr const model(createTransformatorTof(2000.0, 0.25, 150.0, 4e5, 0.0));
  auto const empty = createCalibrationPolynomialHPC();
  EXPECT_TRUE(empty->GetPolynomialCoefficients().empty());
  EXPECT_EQ(empty->GetGlobalMaxMass(), 0.0);
  // The values 7, 8 and 100 are all different, so a swap of c0, c2 or the lower mass limit on the
  // way in would show in the getters.
  auto const polynomial = createCalibrationPolynomialHPC({2e-3, 1.5e-6}, 7.0, 8.0, 100.0, 2000.0);
  EXPECT_EQ(polynomial->GetC0(), 7.0);
  EXPECT_EQ(polynomial->GetC2(), 8.0);
  EXPECT_EQ(polynomial->GetGlobalMinMass(), 100.0);

  auto const unique = createTransformatorHpc(model, polynomial);
  auto const shared = createCalibrationTransformatorHPC(model, polynomial);
  // A plain pointer into the object that unique still owns, valid only as long as unique is.
  auto const* hpc = dynamic_cast<CalibrationTransformatorHPC const*>(unique.get());
  ASSERT_NE(hpc, nullptr);
  EXPECT_TRUE(hpc->GetUseHPC());
  EXPECT_TRUE(shared->GetUseHPC());
  // The inner model has another address than the one passed in, so the decorator works on its own
  // copy and does not share the caller's object.
  EXPECT_NE(&hpc->GetInternalTransformator(), model.get());
  // m = F(mp) = mp + 2 mDa + 1.5 ppm: the decorator's mass of a raw value lies below the model's.
  double const raw = model->MassToRaw(1000.0);
  // At mass 1000 the correction is 2e-3 + 1.5e-6 * 1000 = 3.5e-3. The decorator solves F for mp,
  // so its ppm part is taken at a mass 0.0035 lower; that changes the result by about 5e-9, well
  // inside the tolerance of 1e-6. The mass must lie within the polynomial's range of 100 to 2000.
  EXPECT_NEAR(model->RawToMass(raw) - unique->RawToMass(raw), 2e-3 + 1.5e-3, 1e-6);
  // Both factories wrap the same model and polynomial, so they differ only in the kind of pointer
  // returned and must agree to the last bit.
  EXPECT_EQ(shared->RawToMass(raw), unique->RawToMass(raw));
  EXPECT_EQ(messageOf<std::invalid_argument>([&] { createTransformatorHpc(model, nullptr); }),
            "HPC correction needs a non-null polynomial.");
}

}  // namespace
