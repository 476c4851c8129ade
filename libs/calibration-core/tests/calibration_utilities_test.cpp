// The calibration utilities (errors against reference masses, the bias-corrected standard deviation
// and each of its -1 answers, the HPC and index-bounds decorators found in chains, index bounds set
// on a copy of the whole chain), the time-of-flight utilities with their exact error texts, and
// the time-of-flight information.

#include "calibration_test_support.hpp"
#include "decorator_test_support.hpp"
#include "trap_ftms_model_test_support.hpp"

#include <calibration-core/factories/constants_factories.hpp>
#include <calibration-core/factories/transformator_factories.hpp>
#include <calibration-core/interfaces/clone.hpp>
#include <calibration-core/transformation/decorators/calibration_transformator_hpc.hpp>
#include <calibration-core/transformation/decorators/calibration_transformator_index_bounds_checker.hpp>
#include <calibration-core/transformation/fast/lookup_table_optimization.hpp>
#include <calibration-core/utilities/i_calibration_tof_utilities.hpp>
#include <calibration-core/utilities/i_calibration_utilities.hpp>
#include <calibration-core/utilities/tof_info.hpp>

#include <boost/make_shared.hpp>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <stdexcept>
#include <string>
#include <typeindex>
#include <typeinfo>
#include <vector>

using namespace qarn::calibration;
using namespace qarn::calibration::test;
using Transformation::CalibrationTransformatorHPC;
using Transformation::CalibrationTransformatorIndexBoundsChecker;
using V = std::vector<double>;

namespace {

// Checks numeric helpers and chain-walking helpers on small models built in each test. The error
// and deviation tests use a model whose mass equals the raw value, so an expected error is simply
// raw value minus reference. The chain tests wrap a model in HPC, index-bounds or lookup-table
// decorators and let the utilities search from the outside inward. Calls that set bounds or
// constants return a new chain, so those tests record an answer beforehand and compare it again
// afterwards.
double const nan = std::numeric_limits<double>::quiet_NaN();

/// mass = raw.
ModelPtr identity() { return test::linearModel(); }

/// A model whose vector RawToMass throws, as a model with unusable constants does.
class FailingRawToMass : public ForwardingFake {
public:
  // Wraps the identity model, so the calls not overridden here have something that works to
  // forward to.
  FailingRawToMass() : ForwardingFake(identity()) {}
  FailingRawToMass(FailingRawToMass const& other) : ForwardingFake(other) {}
  // Returns the same class, so a utility that clones the model before converting still meets the
  // failure.
  std::unique_ptr<ICloneable> Clone() const override { return std::make_unique<FailingRawToMass>(*this); }
  using ForwardingFake::RawToMass;
  // The list conversion alone throws. The using-declaration above keeps the inherited overloads
  // visible, which this override would otherwise hide.
  void RawToMass(V const&, V&) const override { throw std::runtime_error("bad constants"); }
};

// Gives the chains a real correction. Tests that need a corrected index compare with a second
// decorator built from this same polynomial, not with fixed numbers.
ICalibrationPolynomialHPCPtr typicalPolynomial() { return createCalibrationPolynomialHPC({2e-3, 1.5e-6}, 0.0, 0.0, 100.0, 2000.0); }

/// c4(n) of a normal sample, the factor CalcStdDev with a parameter count divides by.
double c4(double n) { return std::tgamma(n / 2.0) / (std::tgamma((n - 1.0) / 2.0) * std::sqrt((n - 1.0) / 2.0)); }

TEST(CalibrationUtilities, ErrorInPpm) {
  auto const u = createCalibrationUtilities();
  ModelPtr const t = identity();
  // (1000.001 - 1000) / 1000 * 1e6 is 1. The tolerance is needed because 1000.001 has no exact
  // binary form.
  EXPECT_NEAR(u->CalcErrorInPPM(t, 1000.001, 1000.0), 1.0, 1e-9);
  EXPECT_NEAR(u->CalcErrorInPPM(t, 999.998, 1000.0), -2.0, 1e-9);
  // A relative error needs a positive reference. Zero, negative and NaN references answer 0
  // instead of dividing; NaN belongs here because it is not above 0 either.
  EXPECT_EQ(u->CalcErrorInPPM(t, 5.0, 0.0), 0.0);
  EXPECT_EQ(u->CalcErrorInPPM(t, 5.0, -3.0), 0.0);
  EXPECT_EQ(u->CalcErrorInPPM(t, 5.0, nan), 0.0);
  // The reference is judged before the model, so a null model passes unnoticed with reference 0
  // and is refused only once there is something to compute.
  EXPECT_EQ(u->CalcErrorInPPM(nullptr, 5.0, 0.0), 0.0);
  EXPECT_EQ(messageOf<std::invalid_argument>([&] { u->CalcErrorInPPM(nullptr, 5.0, 1.0); }), "CalcErrorInPPM: need non-null trafo");

  // The list form: as many errors as the shorter list, the old contents gone.
  V errors{7.0, 7.0, 7.0, 7.0, 7.0};
  u->CalcErrorInPPM(t, V{1000.001, 500.0, 3.0}, V{1000.0, 0.0}, errors);
  // Three raw values and two references give two errors. The assertion guards the indexing below,
  // and the five old sevens must not survive.
  ASSERT_EQ(errors.size(), 2u);
  EXPECT_NEAR(errors[0], 1.0, 1e-9);
  EXPECT_EQ(errors[1], 0.0);
}

// This form divides the sum of squared errors by n - 1. In the longer Da case below the errors are
// -1, 6 and 1, so 38 is divided by 2, and the fourth raw value has no partner.
TEST(CalibrationUtilities, StandardDeviationWithoutParameterCount) {
  auto const u = createCalibrationUtilities();
  ModelPtr const t = identity();
  // Errors +1 and -1: sqrt(2 / 1).
  EXPECT_EQ(u->CalcStdDev(t, V{99.0, 201.0}, V{100.0, 200.0}), std::sqrt(2.0));
  // A single pair would make the divisor zero, so the answer is defined as 0, and likewise for no
  // pairs. The form with a parameter count answers -1 there instead.
  EXPECT_EQ(u->CalcStdDev(t, V{99.0}, V{100.0}), 0.0);
  EXPECT_EQ(u->CalcStdDev(t, V{}, V{}), 0.0);
  // Pairs beyond the shorter list take no part; in Da every pair counts, whatever its reference.
  EXPECT_EQ(u->CalcStdDev(t, V{99.0, 5.0, 201.0, 7.0}, V{100.0, -1.0, 200.0}), std::sqrt(38.0 / 2.0));
  // In ppm a reference not above 0 adds nothing but still counts in n.
  double const ppm = u->CalcStdDevInPPM(t, V{99.0, 5.0, 201.0}, V{100.0, 0.0, 200.0});
  // An error of 1 at 100 is 1e4 ppm and at 200 it is 5e3 ppm. The pair with reference 0 adds
  // nothing to the sum, but n stays 3, so the divisor is 2.
  EXPECT_DOUBLE_EQ(ppm, std::sqrt((1e4 * 1e4 + 5e3 * 5e3) / 2.0));
}

TEST(CalibrationUtilities, StandardDeviationWithParameterCountIsBiasCorrected) {
  auto const u = createCalibrationUtilities();
  ModelPtr const t = identity();
  // n = 2, p = 0: s * Gamma(0.5) * sqrt(0.5) / Gamma(1) = s * sqrt(pi / 2), s = sqrt(2 / 2).
  EXPECT_DOUBLE_EQ(u->CalcStdDev(t, V{99.0, 201.0}, V{100.0, 200.0}, 0), std::sqrt(std::acos(-1.0) / 2.0));
  // n = 5, p = 2; here only positive references are summed in Da too.
  V const raws{99.0, 5.0, 201.0, 301.5, 400.0};
  // The pair with reference -4 is left out of the sum but still counted in n, so the divisor is 5
  // - 2 = 3.
  V const refs{100.0, -4.0, 200.0, 300.0, 400.0};
  // The errors summed are -1, 1, 1.5 and 0, whose squares add up to 4.25.
  double const s = std::sqrt((1.0 + 1.0 + 2.25) / 3.0);
  // c4 is taken at n = 5, the full count, and not at the 3 used as divisor.
  EXPECT_NEAR(u->CalcStdDev(t, raws, refs, 2), s / c4(5.0), 1e-12);
  // The same errors in ppm are 1e4, 5e3, 5e3 and 0; 1.5 at 300 weighs as much as 1 at 200.
  double const sPpm = std::sqrt((1e8 + 2.5e7 + 2.5e7) / 3.0);
  // Compares a ratio with 1 because the value is in the thousands, where an absolute tolerance of
  // 1e-12 would be finer than double precision allows.
  EXPECT_NEAR(u->CalcStdDevInPPM(t, raws, refs, 2) / (sPpm / c4(5.0)), 1.0, 1e-12);
}

TEST(CalibrationUtilities, EveryMinusOneCase) {
  auto const u = createCalibrationUtilities();
  ModelPtr const t = identity();
  ModelPtr const failing = boost::make_shared<FailingRawToMass>();
  V const two{99.0, 201.0}, twoRefs{100.0, 200.0};
  // With 400 points the correction needs Gamma(200), which is beyond the range of a double; the
  // limit lies a little above an argument of 171.
  V many(400), manyRefs(400);
  for (std::size_t i = 0; i < many.size(); ++i) {
    manyRefs[i] = 100.0 + static_cast<double>(i);
    // Alternates the sign so that each error has size 1e-3 and the expected deviation is easy to
    // state.
    many[i] = manyRefs[i] + (i % 2 == 0 ? 1e-3 : -1e-3);
  }
  // Failures are reported as -1, a value no real deviation can take, and not as exceptions. That
  // holds for a null model as well, although CalcErrorInPPM throws for one. With p = n the divisor
  // n - p is zero, and beyond that it is negative.
  struct Case {
    char const* name;
    std::function<double()> f;
  } const cases[] = {
      {"conversion throws", [&] { return u->CalcStdDev(failing, two, twoRefs); }},
      {"conversion throws, ppm", [&] { return u->CalcStdDevInPPM(failing, two, twoRefs); }},
      {"conversion throws, with p", [&] { return u->CalcStdDev(failing, two, twoRefs, 0); }},
      {"conversion throws, ppm with p", [&] { return u->CalcStdDevInPPM(failing, two, twoRefs, 0); }},
      {"no transformation", [&] { return u->CalcStdDev(nullptr, two, twoRefs); }},
      {"n = 0", [&] { return u->CalcStdDev(t, V{}, twoRefs, 0); }},
      {"p = n", [&] { return u->CalcStdDev(t, two, twoRefs, 2); }},
      {"p > n, ppm", [&] { return u->CalcStdDevInPPM(t, two, twoRefs, 3); }},
      {"n = 1: Gamma(0) is a pole", [&] { return u->CalcStdDev(t, V{99.0}, V{100.0}, 0); }},
      {"Gamma(n/2) overflows", [&] { return u->CalcStdDev(t, many, manyRefs, 1); }},
  };
  for (auto const& c : cases) EXPECT_EQ(c.f(), -1.0) << c.name;
  // Below the overflow the same points give a finite answer.
  many.resize(300);
  manyRefs.resize(300);
  // Gamma(150) still fits. The sum is 300 * 1e-6 and the divisor 300 - 1; multiplying by c4 undoes
  // the correction, so the quotient must be 1.
  EXPECT_NEAR(u->CalcStdDev(t, many, manyRefs, 1) * c4(300.0) / std::sqrt(300e-6 / 299.0), 1.0, 1e-9);
}

TEST(CalibrationUtilities, HpcDecoratorIsFoundThroughTheChain) {
  auto const u = createCalibrationUtilities();
  ModelPtr const model = tofModel();
  ModelPtr const hpc = createCalibrationTransformatorHPC(model, typicalPolynomial());
  ModelPtr const boundsOverHpc = boost::make_shared<CalibrationTransformatorIndexBoundsChecker>(hpc, 0.0, 1000.0);
  ModelPtr const tableOverHpc(enableLookupTableOptimization(hpc, 1000));

  // A chain without the decorator and a null chain both answer no, so callers can ask without
  // checking first.
  EXPECT_FALSE(u->HasHPCCorrection(model));
  EXPECT_FALSE(u->GetHPCCorrectionDecorator(model));
  EXPECT_FALSE(u->HasHPCCorrection(nullptr));
  // The result must be the decorator object in the chain itself, not a copy of it.
  EXPECT_EQ(u->GetHPCCorrectionDecorator(hpc).get(), dynamic_cast<ICalibrationTransformatorHPC const*>(hpc.get()));

  // Takes the address from the checker and not from hpc, because the test is about the object this
  // chain actually holds.
  auto const inner = &dynamic_cast<CalibrationTransformatorIndexBoundsChecker const&>(*boundsOverHpc).GetInternalTransformator();
  auto const found = u->GetHPCCorrectionDecorator(boundsOverHpc);
  EXPECT_EQ(found.get(), dynamic_cast<ICalibrationTransformatorHPC const*>(inner));
  // The decorator sits one level down, so a test of the outermost object alone would miss it.
  EXPECT_TRUE(u->HasHPCCorrection(boundsOverHpc));
  // The decorator found keeps the whole chain alive.
  EXPECT_EQ(found.use_count(), boundsOverHpc.use_count());
  // Read access passes read-only decorators.
  EXPECT_TRUE(u->HasHPCCorrection(tableOverHpc));
}

TEST(CalibrationUtilities, IndexBoundsAreReadTruncatedTowardZero) {
  auto const u = createCalibrationUtilities();
  // Both start at -7, so the checks below can tell that an unsuccessful call leaves the outputs
  // alone.
  int lower = -7, upper = -7;
  EXPECT_FALSE(u->GetIndexBounds(tofModel(), lower, upper));
  EXPECT_FALSE(u->GetIndexBounds(nullptr, lower, upper));
  EXPECT_EQ(lower, -7);
  EXPECT_EQ(upper, -7);

  // Truncation drops the fraction on both sides of zero: -3.7 becomes -3 and -0.5 becomes 0, where
  // rounding down would give -4 and -1. Values outside int are limited to its ends, and NaN
  // becomes the widest bound on its side, since converting either directly would be undefined.
  struct Case {
    double lo, hi;
    int lower, upper;
  } const cases[] = {
      {10.9, 99.9, 10, 99},
      {-3.7, -0.5, -3, 0},
      {-1e300, 1e300, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()},
      {nan, nan, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.lo);
    // Under an HPC decorator, so the walk has to step inside.
    ModelPtr const chain = createCalibrationTransformatorHPC(
        boost::make_shared<CalibrationTransformatorIndexBoundsChecker>(tofModel(), c.lo, c.hi), typicalPolynomial());
    ASSERT_TRUE(u->GetIndexBounds(chain, lower, upper));
    EXPECT_EQ(lower, c.lower);
    EXPECT_EQ(upper, c.upper);
  }

  // Mutable access stops at a read-only decorator.
  ModelPtr const table(enableLookupTableOptimization(boost::make_shared<CalibrationTransformatorIndexBoundsChecker>(tofModel(), 0.0, 10.0), 100));
  // The search asks for mutable access to the inner model, which the lookup table refuses. The
  // checker below it is therefore not reported as absent; the call throws. HasHPCCorrection gets
  // past the same kind of decorator.
  EXPECT_EQ(messageOf<std::logic_error>([&] { u->GetIndexBounds(table, lower, upper); }),
            "ConstDecoratorBase has no mutable decoratee.");
}

TEST(CalibrationUtilities, SetIndexBoundsLeavesTheGivenChainAloneAndKeepsItsDecorators) {
  auto const u = createCalibrationUtilities();
  ModelPtr const model = tofModel();
  ModelPtr const chain = createCalibrationTransformatorHPC(
      boost::make_shared<CalibrationTransformatorIndexBoundsChecker>(model, 10.0, 20.0), typicalPolynomial());
  // Chosen from index 500 of the plain model, well above the old bounds of 10 to 20 and well
  // inside the new ones of 100 to 1000.
  double const mass = model->DIndexToMass(500.0);
  double const before = chain->MassToDIndex(mass);

  ModelPtr const result = u->SetIndexBounds(chain, 100, 1000);
  // The HPC decorator outside the checker is still there, over a checker with the new bounds.
  ASSERT_NE(result, chain);
  // The outermost decorator must still be the HPC one; a result with a new checker simply put on
  // top would fail here.
  auto const* hpc = dynamic_cast<CalibrationTransformatorHPC const*>(result.get());
  ASSERT_NE(hpc, nullptr);
  // The checker keeps its place below the HPC decorator, now with the new bounds.
  auto const* checker = dynamic_cast<ICalibrationTransformatorIndexBoundsChecker const*>(&hpc->GetInternalTransformator());
  ASSERT_NE(checker, nullptr);
  EXPECT_EQ(checker->GetLowerIndexBound(), 100.0);
  EXPECT_EQ(checker->GetUpperIndexBound(), 1000.0);
  // The corrected, unclamped answer lies inside the new bounds.
  ModelPtr const expected = createCalibrationTransformatorHPC(model, typicalPolynomial());
  // Exact equality is possible because an index inside the bounds passes the checker untouched,
  // leaving the same computation on both sides.
  EXPECT_EQ(result->MassToDIndex(mass), expected->MassToDIndex(mass));

  // The given chain is unchanged.
  int lower = 0, upper = 0;
  // Reads the original chain again: bounds changed in place would now show 100 and 1000.
  ASSERT_TRUE(u->GetIndexBounds(chain, lower, upper));
  EXPECT_EQ(lower, 10);
  EXPECT_EQ(upper, 20);
  EXPECT_EQ(chain->MassToDIndex(mass), before);
  // Confirms that the first answer really was clamped to the old upper bound, so the comparison
  // above means something.
  EXPECT_EQ(before, 20.0);

  // Without a checker: a new one over a copy.
  ModelPtr const bare = u->SetIndexBounds(model, 5, 6);
  auto const* newChecker = dynamic_cast<CalibrationTransformatorIndexBoundsChecker const*>(bare.get());
  ASSERT_NE(newChecker, nullptr);
  // The addresses differ because the new checker holds a copy; later changes to model do not reach
  // the result.
  EXPECT_NE(&newChecker->GetInternalTransformator(), model.get());
  // Index 500 lies above the bounds 5 to 6, so the new checker answers 6.
  EXPECT_EQ(bare->MassToDIndex(mass), 6.0);
  // When the chain has an HPC decorator but no checker, the new checker goes outermost and the
  // correction stays beneath it.
  ModelPtr const overHpc = u->SetIndexBounds(expected, 5, 6);
  EXPECT_NE(dynamic_cast<ICalibrationTransformatorHPC const*>(
                &dynamic_cast<CalibrationTransformatorIndexBoundsChecker const&>(*overHpc).GetInternalTransformator()),
            nullptr);
}

TEST(TofUtilities, ReciprocalForms) {
  auto const u = createCalibrationTOFUtilities();
  // The same reciprocal serves both directions: 4e5 gives 2.5e6, and 2.5e6 gives 4e5 back.
  EXPECT_EQ(u->TransformC1ToTOFA1(4e5), 1e12 / 4e5);
  EXPECT_EQ(u->TransformA1ToTOFC1(2.5e6), 1e12 / 2.5e6);
  // Zero is not refused; the division yields positive infinity, which callers have to expect.
  EXPECT_EQ(u->TransformA1ToTOFC1(0.0), std::numeric_limits<double>::infinity());
  auto const copy = qarn::calibration::clone(*u);
  EXPECT_EQ(copy->TransformC1ToTOFA1(8.0), 1.25e11);
}

TEST(TofUtilities, MainConstantsAreReadFromTheirGeneration) {
  auto const u = createCalibrationTOFUtilities();
  double c0 = 0, c1 = 0, c2 = 0, c3 = 0, dm = 0;
  ModelPtr const tof1(createTransformator(compensatedTOF1(150.0, 4e5, 1e-3), physical({})));
  // The number of outputs selects the generation: three constants are read from a TOF1 model, five
  // from a TOF2 model. Neither form accepts the other.
  u->GetMainCalibConstants(tof1, c0, c1, c2);
  EXPECT_EQ(c0, 150.0);
  EXPECT_EQ(c1, 4e5);
  EXPECT_EQ(c2, 1e-3);
  ModelPtr const tof2(createTransformator(createCalibrationConstantsFunctionalTOF2(151.0, 4.1e5, 2e-3, 3e-9, 2.5), physical({})));
  u->GetMainCalibConstants(tof2, c0, c1, c2, c3, dm);
  EXPECT_EQ(c0, 151.0);
  EXPECT_EQ(c1, 4.1e5);
  EXPECT_EQ(c2, 2e-3);
  EXPECT_EQ(c3, 3e-9);
  EXPECT_EQ(dm, 2.5);
}

TEST(TofUtilities, ErrorTexts) {
  auto const u = createCalibrationTOFUtilities();
  ModelPtr const tof1(createTransformatorTof(0.0, 1.0, 150.0, 4e5, 0.0));
  ModelPtr const tof2(createTransformator(createCalibrationConstantsFunctionalTOF2(), physical({})));
  // The expected texts contain runs of 5 and 12 tabs. Building them by count keeps them exact and
  // visible, where literal tabs could be lost in editing.
  std::string const tabs5(5, '\t'), tabs12(12, '\t');
  std::string const get3 =
      "qarn::calibration::CalibrationTOFUtilities::GetMainCalibConstants( " + tabs5 +
      "ICalibrationTransformatorPtr transformer, double & c0, double & c1, double & c2)\n"
      ": calibration transformer is not of type ICalibrationConstantsFunctionalTOF1Ptr";
  std::string const get5 =
      "qarn::calibration::CalibrationTOFUtilities::GetMainCalibConstants(" + tabs12 +
      "ICalibrationTransformatorPtr transformer, double & c0, double & c1, double & c2, double & c3, double & dm)\n: " + tabs12 +
      "calibration transformer is not of type ICalibrationConstantsFunctionalTOF2Ptr.";
  std::string const set3 =
      "qarn::calibration::CalibrationTOFUtilities::SetMainCalibConstants(ICalibrationTransformatorPtr transformer, double c0, "
      "double c1, double c2)\n: calibration transformer not of type ICalibrationConstantsFunctionalTOF1Ptr.";
  std::string const set5 =
      "qarn::calibration::CalibrationTOFUtilities::SetMainCalibConstants(ICalibrationTransformatorPtr transformer, double c0, "
      "double c1, double c2, double c3, double dm)\n: calibration transformer not of type "
      "ICalibrationConstantsFunctionalTOF2Ptr.";
  // The value -1 marks the outputs as unwritten for the checks after the refused calls.
  double c0 = -1, c1 = -1, c2 = -1, c3 = -1, dm = -1;
  EXPECT_EQ(messageOf<std::invalid_argument>([&] { u->GetMainCalibConstants(tof2, c0, c1, c2); }), get3);
  // A null model is reported with the same text as a model of the wrong generation.
  EXPECT_EQ(messageOf<std::invalid_argument>([&] { u->GetMainCalibConstants(nullptr, c0, c1, c2); }), get3);
  EXPECT_EQ(messageOf<std::invalid_argument>([&] { u->GetMainCalibConstants(tof1, c0, c1, c2, c3, dm); }), get5);
  EXPECT_EQ(messageOf<std::invalid_argument>([&] { u->SetMainCalibConstants(tof2, 1.0, 2.0, 3.0); }), set3);
  EXPECT_EQ(messageOf<std::invalid_argument>([&] { u->SetMainCalibConstants(tof1, 1.0, 2.0, 3.0, 4.0, 5.0); }), set5);
  // Refused reads must leave the caller's variables as they were.
  EXPECT_EQ(c0, -1.0);
  EXPECT_EQ(dm, -1.0);
  try {
    u->SetMainCalibConstants(tof2, 1.0, 2.0, 3.0);
  } catch (std::exception const& e) {
    EXPECT_TRUE(hasStackTrace(e));
  }
}

TEST(TofUtilities, SetMainConstantsMakesANewTransformationLikeTheGivenOne) {
  auto const u = createCalibrationTOFUtilities();
  auto const utilities = createCalibrationUtilities();
  ModelPtr const model = tofModel();
  // Sets an offset on the inner model that is not one of the main constants, to see whether it
  // survives the rebuild.
  model->SetIndexOffset(0.5);
  // Bounds outside, HPC correction in the middle, model inside: the setter has to find the
  // constants two levels down.
  ModelPtr const chain = boost::make_shared<CalibrationTransformatorIndexBoundsChecker>(
      createCalibrationTransformatorHPC(model, typicalPolynomial()), 0.0, 50000.0);
  double const mass = 800.0;
  double const before = chain->MassToDIndex(mass);

  ModelPtr const changed(u->SetMainCalibConstants(chain, 155.0, 4.2e6, 0.0));
  double c0 = 0, c1 = 0, c2 = 0;
  // Reading goes through the decorators as well, so the new constants are visible from the
  // outermost object.
  u->GetMainCalibConstants(changed, c0, c1, c2);
  EXPECT_EQ(c0, 155.0);
  EXPECT_EQ(c1, 4.2e6);
  // Offset, correction and bounds must carry over, since the caller replaced just the main
  // constants.
  EXPECT_EQ(changed->GetIndexOffset(), 0.5);
  EXPECT_TRUE(utilities->HasHPCCorrection(changed));
  int lower = -1, upper = -1;
  ASSERT_TRUE(utilities->GetIndexBounds(changed, lower, upper));
  EXPECT_EQ(upper, 50000);
  // The given chain still converts as before.
  u->GetMainCalibConstants(chain, c0, c1, c2);
  // The original constants and the index computed earlier must be unchanged, which fails if the
  // rebuilt chain shares its functional constants with the given one.
  EXPECT_EQ(c0, 150.0);
  EXPECT_EQ(chain->MassToDIndex(mass), before);

  ModelPtr const tof2(createTransformator(createCalibrationConstantsFunctionalTOF2(150.0, 4e5, 0.0, 0.0, 0.0), physical({})));
  ModelPtr const cubic(u->SetMainCalibConstants(tof2, 150.0, 4e5, 1e-3, 0.0, 2.0));
  // Compares the exact class: with c2 = 1e-3, c3 = 0 and dm = 2 the result must be the cubic form,
  // not merely some TOF2 model.
  EXPECT_EQ(dynamicType(*cubic), typeid(CalibrationTransformatorTOF2Cubic));
  double c3 = 0, dm = 0;
  u->GetMainCalibConstants(tof2, c0, c1, c2, c3, dm);
  // The given TOF2 model still has dm = 0, so the 2.0 went into the new model alone.
  EXPECT_EQ(dm, 0.0);
}

TEST(TofInfo, ReadsPhysicalThenFunctional) {
  double delay = 0, base = 0, c0 = 0;
  // The temporary model lives until the call returns, which is enough because the results are
  // plain numbers.
  getTofInfo(*createTransformatorTof(2000.0, 0.25, 150.0, 4e5, 0.0), delay, base, c0);
  EXPECT_EQ(delay, 2000.0);
  EXPECT_EQ(base, 0.25);
  EXPECT_EQ(c0, 150.0);
  // The second supported generation: c0 is taken from TOF2 constants through the same call.
  getTofInfo(*createTransformator(createCalibrationConstantsFunctionalTOF2(151.0, 4e5, 0.0, 0.0, 0.0), physical({1.0, 2.0})),
             delay, base, c0);
  EXPECT_EQ(c0, 151.0);

  // The physical constants are examined first, so a model without time-of-flight ones fails with
  // this text whatever its functional constants are.
  EXPECT_EQ(messageOf<std::runtime_error>([&] { getTofInfo(ftms04(-2.0, 1e8), delay, base, c0); }),
            "No TOF physical constants available.");
  // A linear model over time-of-flight physical constants: time delay and time base are written
  // before the functional constants are refused.
  auto const linearOverTof = createTransformator(createCalibrationConstantsFunctionalLinear(), physical({3.0, 4.0}));
  EXPECT_EQ(messageOf<std::runtime_error>([&] { getTofInfo(*linearOverTof, delay, base, c0); }),
            "Expected TOF1 or TOF2 functional constants.");
  // Callers that catch the exception cannot count on old values here: 3.0 and 4.0 are already
  // written, while c0 keeps the 151.0 of the earlier call.
  EXPECT_EQ(delay, 3.0);
  EXPECT_EQ(base, 4.0);
  EXPECT_EQ(c0, 151.0);
}

TEST(TofInfo, RecordSharesTheTransformation) {
  ModelPtr const model(createTransformatorTof(2000.0, 0.25, 150.0, 4e5, 0.0));
  TofTransformatorInfo const info(model);
  // The record keeps the same model object. The three numbers beside it are plain values read at
  // construction.
  EXPECT_EQ(info.transformator, model);
  EXPECT_EQ(info.timeDelay, 2000.0);
  EXPECT_EQ(info.timeBase, 0.25);
  EXPECT_EQ(info.c0, 150.0);
  // Null is refused with its own text, before anything is read from the model.
  EXPECT_EQ(messageOf<std::invalid_argument>([] { TofTransformatorInfo(nullptr); }), "need non-null trafo");
  try {
    TofTransformatorInfo(nullptr);
  } catch (std::exception const& e) {
    // This exception carries no stack trace, unlike the one from SetMainCalibConstants, so
    // handlers must not rely on finding one.
    EXPECT_FALSE(hasStackTrace(e));
  }
}

}  // namespace
