// createTransformatorLike: new constants in t's model, t's index offset, measurement mode, HPC
// correction and index bounds kept (in t's order), t and the given records untouched; the kind
// checks (physical first), the unsupported strategies and the strategy of the result.

#include "calibration_test_support.hpp"
#include "decorator_test_support.hpp"
#include "trap_ftms_model_test_support.hpp"

#include <calibration-core/factories/constants_factories.hpp>
#include <calibration-core/factories/measurement_mode_info_factory.hpp>
#include <calibration-core/factories/transformator_factories.hpp>
#include <calibration-core/transformation/decorators/calibration_transformator_hpc.hpp>
#include <calibration-core/transformation/decorators/calibration_transformator_index_bounds_checker.hpp>
#include <calibration-core/transformation/fast/lookup_table_optimization.hpp>

#include <boost/exception/get_error_info.hpp>
#include <boost/make_shared.hpp>

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <typeindex>
#include <typeinfo>

using namespace qarn::calibration;
using namespace qarn::calibration::test;
using Transformation::CalibrationTransformatorHPC;
using Transformation::CalibrationTransformatorIndexBoundsChecker;

namespace {

// Delay first, then base: raw = 2000 + 0.25 * (index + offset). With the offset of 0.25 set by
// tof1Model, index 0 lies at 2000.0625. These numbers are exact in binary, so they add no rounding
// of their own to the exact comparisons below.
Grid const kGrid{2000.0, 0.25};

/// A TOF1 model with index offset 0.25 and a measurement mode.
ModelPtr tof1Model(double c0 = 150.0, double c1 = 4e5) {
  // The last coefficient is 0, which gives the linear model. WithoutNewConstants and NewConstants
  // rely on it: one expects the class to stay, the other expects a nonzero c2 to change it.
  ModelPtr m(createTransformatorTof(kGrid.delay, kGrid.base, c0, c1, 0.0));
  m->SetIndexOffset(0.25);
  m->SetMeasurementModeInfo(createMeasurementModeInfo(2, 1, 0, 0));
  return m;
}

// Called afresh for each decorator and each expectation, so tests compare polynomials through
// Equals and not by pointer.
ICalibrationPolynomialHPCPtr typicalPolynomial() { return createCalibrationPolynomialHPC({2e-3, 1.5e-6}, 0.0, 0.0, 100.0, 2000.0); }

/// A forwarding decorator that claims another strategy (a fragment model, say).
class StrategyFake : public ForwardingFake {
public:
  // Takes the decoratee by value and moves it on to the base, which does all the forwarding; only
  // the strategy is kept here.
  StrategyFake(ICalibrationTransformatorConstPtr decoratee, int strategy) : ForwardingFake(std::move(decoratee)), strategy_(strategy) {}
  StrategyFake(StrategyFake const& other) : ForwardingFake(other), strategy_(other.strategy_) {}
  // Needed because an inherited Clone could not know strategy_: a copy made without this override
  // would report a different strategy from its source.
  std::unique_ptr<ICloneable> Clone() const override { return std::make_unique<StrategyFake>(*this); }
  // The only answer that departs from the decoratee. The wrapped model stays a valid TOF1 model,
  // so a refusal can come only from this number.
  int GetStrategyID() const override { return strategy_; }

private:
  int strategy_;
};

// Compares both directions with exact equality, not a tolerance. This holds only if both models
// run the same arithmetic on the same constants, so build the expected model from identical
// numbers and give it the same index offset. The streamed index or mass tells which probe failed.
void expectSameMasses(ICalibrationTransformator const& a, ICalibrationTransformator const& b) {
  for (int i : {0, 1000, 40000, 99999}) EXPECT_EQ(a.IndexToMass(i), b.IndexToMass(i)) << i;
  for (double m : {50.0, 500.0, 2500.0}) EXPECT_EQ(a.MassToDIndex(m), b.MassToDIndex(m)) << m;
}

// Null for both records means that t's own constants are used again.
TEST(TransformatorLike, WithoutNewConstantsAnEqualIndependentCopy) {
  ModelPtr const t = tof1Model();
  auto const like = createTransformatorLike(*t, nullptr, nullptr);
  EXPECT_EQ(dynamicType(*like), dynamicType(*t));
  // Equals compares the class and the constants but leaves out index offset and measurement mode,
  // so those two need the separate checks that follow.
  EXPECT_TRUE(like->Equals(*t));
  EXPECT_EQ(like->GetIndexOffset(), 0.25);
  ASSERT_TRUE(like->GetMeasurementModeInfo());
  EXPECT_TRUE(like->GetMeasurementModeInfo()->Equals(*t->GetMeasurementModeInfo()));
  expectSameMasses(*like, *t);
  // Changing the result must not reach back into t, which would happen if the two shared one
  // model.
  like->SetIndexOffset(7.0);
  EXPECT_EQ(t->GetIndexOffset(), 0.25);
}

TEST(TransformatorLike, NewConstantsAreCopiedAndTheRestIsKept) {
  ModelPtr const t = tof1Model();
  auto const functional = createCalibrationConstantsFunctionalTOF1(160.0, 4.1e5, 1e-3);
  auto const physicalRecord = createCalibrationConstantsPhysicalTOF(1990.0, 0.5);
  // Functional and physical records are both replaced here, so what remains of t is its index
  // offset and its measurement mode.
  auto const like = createTransformatorLike(*t, functional, physicalRecord);
  // c2 != 0 makes the quadratic model: the choice is made anew.
  EXPECT_EQ(dynamicType(*like), typeid(CalibrationTransformatorTOFQuadratic));
  EXPECT_EQ(like->GetIndexOffset(), 0.25);
  EXPECT_TRUE(like->GetMeasurementModeInfo()->Equals(*t->GetMeasurementModeInfo()));
  // The expected model is built directly and starts without t's offset. Without the SetIndexOffset
  // call its masses would be a quarter of a sample off and the exact comparison would fail.
  CalibrationTransformatorTOFQuadratic expected = tof1Quadratic(160.0, 4.1e5, 1e-3, {1990.0, 0.5});
  expected.SetIndexOffset(0.25);
  expectSameMasses(*like, expected);

  // Neither the records given nor t follow later changes, nor does the result follow them.
  functional->SetC0(0.0);
  // Both records are changed after the call. If the result held the caller's objects instead of
  // copies, c0 = 0 and base 9 would show up in the masses compared next.
  physicalRecord->SetTimeBase(9.0);
  expectSameMasses(*like, expected);
  // Compared with a newly built model, since t itself offers no earlier state to compare with.
  EXPECT_EQ(t->IndexToMass(1000), tof1Model()->IndexToMass(1000));

  // Only one record given: the other is t's.
  auto const onlyPhysical = createTransformatorLike(*t, nullptr, createCalibrationConstantsPhysicalTOF(1990.0, 0.5));
  // c0 = 150 and c1 = 4e5 come from t, delay 1990 and base 0.5 from the record given. The result
  // is linear again because t's c2 is 0.
  CalibrationTransformatorTOFLinear expectedLinear = tof1Linear(150.0, 4e5, 0.0, {1990.0, 0.5});
  expectedLinear.SetIndexOffset(0.25);
  expectSameMasses(*onlyPhysical, expectedLinear);
}

// The strategy number follows the constants that end up in the result, not the model passed in.
// Strategy 9 becomes 1 with plain TOF1 constants and stays 9 with compensated ones or with null.
// Plain and compensated records of one generation may therefore replace each other.
TEST(TransformatorLike, StrategyOfTheResultIsThatOfTheNewConstants) {
  ModelPtr const compensated(createTransformator(compensatedTOF1(150.0, 4e5, 0.0), physical(kGrid)));
  ASSERT_EQ(compensated->GetStrategyID(), 9);
  EXPECT_EQ(createTransformatorLike(*compensated, createCalibrationConstantsFunctionalTOF1(150.0, 4e5, 0.0), nullptr)
                ->GetStrategyID(),
            1);
  EXPECT_EQ(createTransformatorLike(*compensated, compensatedTOF1(151.0, 4e5, 0.0), nullptr)->GetStrategyID(), 9);
  EXPECT_EQ(createTransformatorLike(*compensated, nullptr, nullptr)->GetStrategyID(), 9);

  ModelPtr const tof2(createTransformator(createCalibrationConstantsFunctionalTOF2(150.0, 4e5, 0.0, 0.0, 0.0), physical(kGrid)));
  // The same step in the other direction and for the second generation: a plain model turns into a
  // compensated one, strategy 13.
  EXPECT_EQ(createTransformatorLike(*tof2, compensatedTOF2(150.0, 4e5, 0.0, 0.0, 0.0), nullptr)->GetStrategyID(), 13);
}

// Uses createTransformator as the reference: rebuilding from t must give the same class and
// constants as building directly from the new functional record and t's physical one.
TEST(TransformatorLike, EveryFamilyIsRebuilt) {
  struct Case {
    char const* name;
    ModelPtr t;
    ICalibrationConstantsFunctionalPtr functional;
  };
  // The new record differs from the old one in each case, so a result that kept t's functional
  // constants would fail the Equals check. The TOF2 case also goes from a last coefficient of 2
  // back to 0, which must not linger.
  Case const cases[] = {
      {"ion trap", boost::make_shared<CalibrationTransformatorHalveryLinear>(trapLinear(0.5, 0.1, 0.0, 10.0, 20.0)),
       createCalibrationConstantsFunctionalHalvery(0.6, 0.1, 1e-6)},
      {"FTMS", boost::make_shared<CalibrationTransformatorFTMS04>(ftms04(-2.0, 1e8)),
       createCalibrationConstantsFunctionalFTMS04(-3.0, 1e8, 4)},
      {"linear", boost::make_shared<CalibrationTransformatorLinear>(test::linearModel(0.5, 2.0, 3.0, 0.5)),
       createCalibrationConstantsFunctionalLinear(0.6, 2.0)},
      {"TOF2", ModelPtr(createTransformatorTof2(createCalibrationConstantsFunctionalTOF2(150.0, 4e5, 0.0, 0.0, 2.0), physical(kGrid))),
       createCalibrationConstantsFunctionalTOF2(150.0, 4e5, 1e-3, 0.0, 0.0)},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.name);
    auto const like = createTransformatorLike(*c.t, c.functional, nullptr);
    auto const direct = createTransformator(c.functional, c.t->GetPhysicalConstants());
    EXPECT_EQ(dynamicType(*like), dynamicType(*direct));
    EXPECT_TRUE(like->Equals(*direct));
    // The strategy stays that of t in these cases even where new coefficients lead to another
    // class within the family.
    EXPECT_EQ(like->GetStrategyID(), c.t->GetStrategyID());
  }
}

TEST(TransformatorLike, KindChecksPhysicalFirst) {
  ModelPtr const t = tof1Model();
  // Records with default values are enough, because the checks look at the kind of a record and
  // not at its numbers.
  auto const ftmsFunctional = createCalibrationConstantsFunctionalFTMS04();
  auto const trapPhysical = createCalibrationConstantsPhysicalHalvery();
  std::string const physicalMessage = "Physical constants don't have expected type.";
  std::string const functionalMessage = "Functional constants don't have expected type.";
  // Both records are of the wrong kind here, so the message shows which check runs first. The next
  // two calls have one wrong record each and show that null passes its check.
  EXPECT_EQ(messageOf<std::invalid_argument>([&] { createTransformatorLike(*t, ftmsFunctional, trapPhysical); }), physicalMessage);
  EXPECT_EQ(messageOf<std::invalid_argument>([&] { createTransformatorLike(*t, nullptr, trapPhysical); }), physicalMessage);
  EXPECT_EQ(messageOf<std::invalid_argument>([&] { createTransformatorLike(*t, ftmsFunctional, nullptr); }), functionalMessage);
  // TOF2 constants do not fit a TOF1 strategy, nor TOF1 constants a TOF2 one.
  EXPECT_EQ(messageOf<std::invalid_argument>(
                [&] { createTransformatorLike(*t, createCalibrationConstantsFunctionalTOF2(), nullptr); }),
            functionalMessage);
  ModelPtr const tof2(createTransformatorTof2(createCalibrationConstantsFunctionalTOF2(), physical(kGrid)));
  EXPECT_EQ(messageOf<std::invalid_argument>(
                [&] { createTransformatorLike(*tof2, createCalibrationConstantsFunctionalTOF1(), nullptr); }),
            functionalMessage);
}

TEST(TransformatorLike, UnsupportedStrategiesAreNamed) {
  // The number is part of the message, also when negative: -1 ends in "strategy -1.".
  for (int strategy : {0, 5, 6, 7, 8, 10, 11, 14, -1}) {
    SCOPED_TRACE(strategy);
    StrategyFake const fake(tof1Model(), strategy);
    EXPECT_EQ(messageOf<std::runtime_error>([&] { createTransformatorLike(fake, nullptr, nullptr); }),
              "createTransformatorLike: unsupported transformator strategy " + std::to_string(strategy) + ".");
  }
  // These errors carry the throw location but no stack trace.
  StrategyFake const fake(tof1Model(), 6);
  // Caught by hand because messageOf yields only the text, while here the exception object itself
  // is examined.
  try {
    createTransformatorLike(fake, nullptr, nullptr);
    // Reached only if nothing was thrown; without it the test would pass silently in that case.
    FAIL();
  } catch (std::runtime_error const& e) {
    EXPECT_FALSE(hasStackTrace(e));
    // The cast to a reference throws std::bad_cast if the exception does not derive from
    // boost::exception, so that also fails the test.
    EXPECT_NE(boost::get_error_info<boost::throw_line>(dynamic_cast<boost::exception const&>(e)), nullptr);
  }
}

TEST(TransformatorLike, HpcCorrectionIsCarriedOver) {
  ModelPtr const inner = tof1Model();
  auto const decorated = createCalibrationTransformatorHPC(inner, typicalPolynomial());
  // Set on the decorator after its creation, so the result can have this limit only by copying it
  // from the decorator, not from the polynomial or the constants.
  decorated->SetMaxMassCorrection(3.0);
  auto const functional = createCalibrationConstantsFunctionalTOF1(160.0, 4.1e5, 0.0);
  auto const like = createTransformatorLike(*decorated, functional, nullptr);

  // The result is typed as a plain transformator, so the cast is what proves that the decorator
  // was rebuilt. The ASSERT must come before the first use of the pointer.
  auto const* hpc = dynamic_cast<ICalibrationTransformatorHPC const*>(like.get());
  ASSERT_NE(hpc, nullptr);
  EXPECT_TRUE(hpc->GetHPCPolynomial()->Equals(typicalPolynomial()));
  EXPECT_TRUE(hpc->GetUseHPC());
  EXPECT_EQ(hpc->GetMaxMassCorrection(), 3.0);
  // Offset and measurement mode were set on the inner model only; they are read here through the
  // decorator of the result.
  EXPECT_EQ(like->GetIndexOffset(), 0.25);
  EXPECT_TRUE(like->GetMeasurementModeInfo()->Equals(*inner->GetMeasurementModeInfo()));

  // The same as a fresh decorator over a fresh model from the new constants.
  ModelPtr const freshModel = tof1Model(160.0, 4.1e5);
  // This decorator keeps its initial mass correction limit instead of 3.0, so the comparison also
  // relies on the two limits making no difference at the probed points.
  auto const fresh = createCalibrationTransformatorHPC(freshModel, typicalPolynomial());
  expectSameMasses(*like, *fresh);
  functional->SetC0(0.0);
  // Switching the correction off in the source must leave the result corrected: the two may not
  // share a decorator.
  decorated->SetUseHPC(false);
  expectSameMasses(*like, *fresh);
}

TEST(TransformatorLike, IndexBoundsAreCarriedOverInTheirPlaceInTheChain) {
  ModelPtr const inner = tof1Model();
  auto const functional = createCalibrationConstantsFunctionalTOF1(160.0, 4.1e5, 0.0);
  ModelPtr const freshModel = tof1Model(160.0, 4.1e5);

  // Bounds alone.
  CalibrationTransformatorIndexBoundsChecker const bounded(inner, 100.0, 200.0);
  auto const likeBounded = createTransformatorLike(bounded, functional, nullptr);
  auto const* checker = dynamic_cast<ICalibrationTransformatorIndexBoundsChecker const*>(likeBounded.get());
  ASSERT_NE(checker, nullptr);
  EXPECT_EQ(checker->GetLowerIndexBound(), 100.0);
  EXPECT_EQ(checker->GetUpperIndexBound(), 200.0);
  // With c0 160 and c1 4.1e5, mass 1e6 would land near index 6.2 million and mass 1 near -1113,
  // before the start of the grid. The checker pulls them to 200 and 100.
  EXPECT_EQ(likeBounded->MassToDIndex(1e6), 200.0);
  EXPECT_EQ(likeBounded->MassToIndex(1.0), 100);
  expectSameMasses(*likeBounded, CalibrationTransformatorIndexBoundsChecker(freshModel, 100.0, 200.0));

  // HPC outside the bounds, and bounds outside the HPC: each chain keeps its order.
  ModelPtr const hpcOverBounds =
      createCalibrationTransformatorHPC(boost::make_shared<CalibrationTransformatorIndexBoundsChecker>(bounded), typicalPolynomial());
  auto const like1 = createTransformatorLike(*hpcOverBounds, functional, nullptr);
  auto const* outerHpc = dynamic_cast<CalibrationTransformatorHPC const*>(like1.get());
  ASSERT_NE(outerHpc, nullptr);
  // Order is proved by type at both levels, outer first and then the transformator inside it,
  // since equal masses alone need not tell the two orders apart.
  EXPECT_NE(dynamic_cast<ICalibrationTransformatorIndexBoundsChecker const*>(&outerHpc->GetInternalTransformator()), nullptr);
  ModelPtr const expected1 = createCalibrationTransformatorHPC(
      boost::make_shared<CalibrationTransformatorIndexBoundsChecker>(freshModel, 100.0, 200.0), typicalPolynomial());
  expectSameMasses(*like1, *expected1);

  // The reverse nesting, from the same inner model, polynomial and bounds, so that only the order
  // differs from the case above.
  CalibrationTransformatorIndexBoundsChecker const boundsOverHpc(createCalibrationTransformatorHPC(inner, typicalPolynomial()),
                                                                 100.0, 200.0);
  auto const like2 = createTransformatorLike(boundsOverHpc, functional, nullptr);
  auto const* outerChecker = dynamic_cast<CalibrationTransformatorIndexBoundsChecker const*>(like2.get());
  ASSERT_NE(outerChecker, nullptr);
  EXPECT_NE(dynamic_cast<ICalibrationTransformatorHPC const*>(&outerChecker->GetInternalTransformator()), nullptr);
  CalibrationTransformatorIndexBoundsChecker const expected2(createCalibrationTransformatorHPC(freshModel, typicalPolynomial()),
                                                             100.0, 200.0);
  expectSameMasses(*like2, expected2);
}

TEST(TransformatorLike, ReadOnlyDecoratorsAreLeftOut) {
  // A lookup table belongs to the old constants; the HPC decorator inside it still comes along.
  ModelPtr const hpc = createCalibrationTransformatorHPC(tof1Model(), typicalPolynomial());
  // The chain is table over HPC over model. The rebuilt chain must start with the HPC decorator,
  // hence the cast of the outermost object below.
  ModelPtr const table(enableLookupTableOptimization(hpc, 100000));
  auto const functional = createCalibrationConstantsFunctionalTOF1(160.0, 4.1e5, 0.0);
  auto const like = createTransformatorLike(*table, functional, nullptr);
  ASSERT_NE(dynamic_cast<CalibrationTransformatorHPC const*>(like.get()), nullptr);
  // Exact equality with a chain that has no table, built from the new constants.
  expectSameMasses(*like, *createCalibrationTransformatorHPC(tof1Model(160.0, 4.1e5), typicalPolynomial()));
}

}  // namespace
