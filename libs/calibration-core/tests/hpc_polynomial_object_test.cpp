// The HPC polynomial object: its settings and result accessors, the polynomial evaluation and fit,
// the calibration test of one spot (temperature-compensated models included) and the recalibration
// of one spot's masses with and without a correction polynomial.

#include "calibration/hpc_polynomial.hpp"
#include "calibration_test_support.hpp"
#include "hpc_test_support.hpp"

#include <calibration-core/factories/halvery_constants_factory.hpp>

#include <gtest/gtest.h>

#include <boost/make_shared.hpp>

#include <cmath>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace qarn::calibration::test {
namespace {

using Mode = ICalibrationMode::ModeId;

// A fixed order is clamped to the range 4 to 19: 2 becomes 4, 25 becomes 19, and both ends pass
// unchanged. Once Set_Order has run, the first argument of Set_Criteria (8 here) no longer changes
// the order.
TEST(HpcPolynomialObject, OrderSettings) {
  struct Case {
    std::uint32_t given, expected;
  };
  for (Case const c : {Case{2, 4}, Case{25, 19}, Case{10, 10}, Case{4, 4}, Case{19, 19}}) {
    HPCPolynomial p;
    p.Set_Order(c.given);
    p.Set_Criteria(8, 50.0, 0.3, 1, 7, 1);  // a fixed order stays
    double lo = -1, hi = -1;
    std::uint32_t order = 0;
    V coefficients{1.0};
    p.Get_HPCPolynomial(lo, hi, order, coefficients);
    EXPECT_EQ(order, c.expected) << c.given;
  }
  // Without Set_Order, the first argument of Set_Criteria becomes the order.
  HPCPolynomial p;
  p.Set_Criteria(8, 50.0, 0.3, 1, 7, 1);
  double lo = -1, hi = -1;
  std::uint32_t order = 0;
  V coefficients{1.0};
  p.Get_HPCPolynomial(lo, hi, order, coefficients);
  EXPECT_EQ(order, 8u);
}

// The output variables start at values that differ from the expected ones, so an accessor that
// wrote nothing would fail the test.
TEST(HpcPolynomialObject, ResultsAfterConstructionAndFromCoefficients) {
  HPCPolynomial p;
  double lo = -1, hi = -1, c0 = -1, c2 = -1;
  std::uint32_t order = 0;
  V coefficients{1.0};
  p.Get_HPCPolynomial(lo, hi, order, coefficients);
  EXPECT_EQ(lo, 0.0);
  EXPECT_EQ(hi, 0.0);
  EXPECT_EQ(order, 10u);
  EXPECT_TRUE(coefficients.empty());
  p.Get_TOFCoefficients(c0, c2);
  EXPECT_EQ(c0, 0.0);
  EXPECT_EQ(c2, 0.0);
  EXPECT_EQ(p.Get_HPCData(), HPCData());
  EXPECT_EQ(p.Get_MinSignalsPerSpot(HPCPolynomial::ID_DEVICE_TOF), 7u);

  // The vector layout is lower mass, upper mass, then the coefficients from the constant term up.
  // EvalPolynom takes the same layout.
  p.Set_Coefficients({100.0, 200.0, 1.0, 0.5, 0.25});
  p.Get_HPCPolynomial(lo, hi, order, coefficients);
  EXPECT_EQ(lo, 100.0);
  EXPECT_EQ(hi, 200.0);
  EXPECT_EQ(coefficients, (V{1.0, 0.5, 0.25}));
  // A vector of one entry sets just the lower end. The upper end drops to 0 instead of keeping the
  // 200 of the previous call, and the old coefficients are cleared.
  p.Set_Coefficients({100.0});
  p.Get_HPCPolynomial(lo, hi, order, coefficients);
  EXPECT_EQ(lo, 100.0);
  EXPECT_EQ(hi, 0.0);
  EXPECT_TRUE(coefficients.empty());

  double a = 1, b = 2;
  std::uint32_t i = 3, j = 4;
  p.SwapD(a, b);
  p.SwapUI(i, j);
  EXPECT_EQ(a, 2.0);
  EXPECT_EQ(i, 4u);
}

TEST(HpcPolynomialObject, EvaluationIsZeroOutsideItsRange) {
  HPCPolynomial const p;
  V const v{100.0, 200.0, 1.0, 0.5};
  struct Case {
    double x;
    V v;
    double expected;
  };
  // The mass enters the polynomial unscaled: 1 + 0.5 * 150 = 76. Both ends have a small tolerance,
  // so 0.5e-8 outside still evaluates while 0.1 outside gives 0. A vector that holds just the
  // range has no terms and gives 0. The last case is 1 + 2*2 + 3*4 + 4*8 = 49.
  for (Case const& c : std::vector<Case>{{150.0, v, 76.0},
                                         {200.0 + 0.5e-8, v, 1.0 + 0.5 * (200.0 + 0.5e-8)},
                                         {100.0 - 0.5e-8, v, 1.0 + 0.5 * (100.0 - 0.5e-8)},
                                         {200.1, v, 0.0},
                                         {99.9, v, 0.0},
                                         {150.0, {100.0, 200.0}, 0.0},
                                         {150.0, {100.0, 200.0, 3.0}, 3.0},
                                         {2.0, {0.0, 10.0, 1.0, 2.0, 3.0, 4.0}, 1.0 + 4.0 + 12.0 + 32.0}}) {
    EXPECT_EQ(p.EvalPolynom(c.x, c.v), c.expected) << c.x;
  }
}

// Empty input counts as success and gives a zero polynomial of full length: degree 6 means seven
// zeros, which replace the old content of the output vector.
TEST(HpcPolynomialObject, PolynomialFit) {
  HPCPolynomial const p;
  V coefficients{7.0};
  EXPECT_EQ(p.PolyFit(6, {}, {}, coefficients), 0);
  EXPECT_EQ(coefficients, V(7, 0.0));

  // A cubic through masses of the usual range comes back, constant term first.
  V x, y;
  // The four terms are of similar size in this range. At mass 1000 they are 1e-3, -2e-3, 3e-3 and
  // -1e-3, so none of them is lost in the sum. The tolerances below shrink with the coefficients
  // and hold each one to a relative error of 1e-8 or better.
  for (double m = 100.0; m <= 2000.0; m += 100.0) {
    x.push_back(m);
    y.push_back(1e-3 - 2e-6 * m + 3e-9 * m * m - 1e-12 * m * m * m);
  }
  EXPECT_EQ(p.PolyFit(3, x, y, coefficients), 0);
  ASSERT_EQ(coefficients.size(), 4u);
  EXPECT_NEAR(coefficients[0], 1e-3, 1e-12);
  EXPECT_NEAR(coefficients[1], -2e-6, 1e-14);
  EXPECT_NEAR(coefficients[2], 3e-9, 1e-17);
  EXPECT_NEAR(coefficients[3], -1e-12, 1e-20);

  // The fitter's errors pass through.
  EXPECT_EQ(messageOf<std::runtime_error>([&] { p.PolyFit(6, {1, 2, 3}, {1, 2, 3}, coefficients); }),
            "PolyFitAdvanced::EvalCoefficients(): iNumPara > size.");
  // Degree 1 needs two coefficients and three x values would be enough, so it is the missing y
  // value that is reported.
  EXPECT_EQ(messageOf<std::runtime_error>([&] { p.PolyFit(1, {1, 2, 3}, {1, 2}, coefficients); }), "Array-size mismatch.");
}

// Calibrate answers whether a fit of the spot succeeds and keeps nothing of it: a fit that cannot
// be made returns false instead of throwing, and the model comes back untouched in either case.
TEST(HpcPolynomialObject, CalibrationTestOfOneSpot) {
  HPCPolynomial const p;
  V const references = spreadMasses(8, 150.0, 2000.0);
  // The flight times come from other constants than the models below start with (150 against 149,
  // 4e5 against 4.01e5). A successful fit would therefore change the constants, and storing it in
  // the caller's model would show in the text comparison.
  V const raw = flightTimes(tof1Of({150, 4e5, 0.002}), references);
  ICalibrationConstantsPhysicalPtr const physical = createCalibrationConstantsPhysicalTOF(kDelay, kBase);
  struct Case {
    char const* name;
    ICalibrationTransformatorPtr model;
    V raw;
    Mode mode;
    bool expected;
  };
  std::vector<Case> const cases{
      {"TOF1", modelOf(tof1Of({149, 4.01e5, 0.0})), raw, Mode::ID_MODE_QUADRATIC_STANDARD, true},
      {"TOF2", modelOf(tof2Of({149, 4.01e5, 0.0, 0.0, 0.0})), raw, Mode::ID_MODE_QUADRATIC_STANDARD, true},
      // No calibrator serves the temperature-compensated models; the test runs on a plain TOF1
      // copy of their constants.
      {"TOF1 compensated", modelOf(compensatedTOF1(149, 4.01e5, 0.0)), raw, Mode::ID_MODE_QUADRATIC_STANDARD, true},
      {"TOF2 compensated", modelOf(compensatedTOF2(149, 4.01e5, 0.0, 0.0, 0.0)), raw, Mode::ID_MODE_QUADRATIC_STANDARD, true},
      {"no calibrator for the strategy",
       ICalibrationTransformatorPtr(createTransformator(boost::make_shared<TOF1ConstantsOfStrategy7>(149, 4.01e5, 0.0), physical).release()),
       raw, Mode::ID_MODE_QUADRATIC_STANDARD, false},
      {"a failing fit (negative flight time)", modelOf(tof1Of({149, 4.01e5, 0.0})), V{-1.0, raw[1], raw[2]},
       Mode::ID_MODE_QUADRATIC_STANDARD, false},
      {"unknown mode", modelOf(tof1Of({149, 4.01e5, 0.0})), raw, static_cast<Mode>(10), false},
  };
  for (Case const& c : cases) {
    ICalibrationTransformatorPtr t = c.model;
    std::string const before = t->ToString();
    // The references are cut to the number of raw values. The case with the negative flight time
    // has three, so it fails for that value and not for a size mismatch.
    V const ref(references.begin(), references.begin() + static_cast<std::ptrdiff_t>(c.raw.size()));
    EXPECT_EQ(p.Calibrate(t, c.mode, c.raw, ref), c.expected) << c.name;
    // Two separate checks: this one catches a pointer redirected to a new object, the next one a
    // change inside the object that the caller still holds.
    EXPECT_EQ(t, c.model) << c.name;
    EXPECT_EQ(t->ToString(), before) << c.name;
  }
  // Without time-of-flight physical constants there is nothing to test with.
  ICalibrationTransformatorPtr trap(
      createTransformator(createCalibrationConstantsFunctionalHalvery(0.0, 1.0), createCalibrationConstantsPhysicalHalvery()).release());
  // Here the call throws instead of returning false. The kind of exception is checked, its text is
  // left open.
  EXPECT_NE(messageOf<std::invalid_argument>([&] { p.Calibrate(trap, Mode::ID_MODE_QUADRATIC_STANDARD, raw, references); }), "<no exception>");
}

TEST(HpcPolynomialObject, SpotRecalibrationWithoutEnoughMassesOnlySetsTheMode) {
  HPCPolynomial const p;
  ICalibrationTransformatorPtr t = modelOf(tof1Of({150, 4e5, 0.002}));
  // The result vectors are filled beforehand, so that the clearing shows.
  V masses{500.0}, measured{1.0}, recalibrated{1.0}, reference{1.0};
  EXPECT_EQ(p.ReCalibMasses(t, masses, measured, recalibrated, reference, {500.0}, {}, Mode::ID_MODE_LINEAR, 0.0), 0);
  EXPECT_TRUE(measured.empty());
  EXPECT_TRUE(recalibrated.empty());
  EXPECT_TRUE(reference.empty());
  // The mode is taken over, but c2 stays 0.002 although 0.0 was passed as the quadratic term: that
  // value is not applied when no refit takes place.
  Fitted const f = fittedOf(t);
  EXPECT_EQ(f.calibMode, static_cast<int>(Mode::ID_MODE_LINEAR));
  EXPECT_EQ(f.c2, 0.002);
}

TEST(HpcPolynomialObject, SpotRecalibrationHoldsTheQuadraticTerm) {
  HPCPolynomial p;
  p.Set_Criteria(6, 50.0, 0.3, 1, 7, 1);
  V const references = spreadMasses(8, 150.0, 2000.0);
  // The flight times follow the first set of constants, while the masses are computed with the
  // second, so the refit has a real shift in all three constants to undo.
  Spot const spot = spotOf({150.3, 4.0001e5, 0.003}, references, 0.0, {150, 4e5, 0.002});
  V masses = spot.masses;
  V measured, recalibrated, reference;
  ICalibrationTransformatorPtr t = spot.model;
  // The last argument is the c2 of the truth. With it fixed, c0 and C1 are the two unknowns left,
  // and both can be recovered from the eight peaks.
  ASSERT_EQ(p.ReCalibMasses(t, masses, measured, recalibrated, reference, references, {}, Mode::ID_MODE_C1, 0.003), 0);
  // c2 held at the given value; with it the line recovers the truth, and every reference is found.
  Fitted const f = fittedOf(t);
  EXPECT_EQ(f.c2, 0.003);
  EXPECT_NEAR(f.c0, 150.3, 1e-6);
  EXPECT_NEAR(f.C1, 4.0001e5, 1e-4);
  EXPECT_EQ(reference, references);
  // Without a correction polynomial the measured masses are the given ones, compared exactly.
  EXPECT_EQ(measured, spot.masses);
  for (std::size_t i = 0; i < references.size(); ++i) EXPECT_NEAR(recalibrated[i], references[i], 1e-8);
}

TEST(HpcPolynomialObject, SpotRecalibrationThroughTheCorrectionPolynomial) {
  // The masses carry exactly the error the HPC vector describes: converted to precise masses they
  // are the references, so the refit keeps the model, and the results come back in the uncorrected
  // domain, each equal to its peak mass.
  HPCPolynomial p;
  p.Set_Criteria(6, 50.0, 0.3, 1, 7, 1);
  V const references = spreadMasses(8, 150.0, 2000.0);
  // The range spans the references, since the polynomial is 0 outside it. At mass 150 the error is
  // 2e-3 - 0.45e-3 + 0.0225e-3 = 1.5725e-3, so that peak lies at 150.0015725.
  V const hpcVector{150.0, 2000.0, 2e-3, -3e-6, 1e-9};
  Tof const start{150, 4e5, 0.002};
  V masses;
  // The error is an absolute mass, not ppm, and is evaluated at the reference mass. Getting back
  // from a peak to its precise mass therefore needs an inversion of the polynomial.
  for (double m : references) masses.push_back(m + p.EvalPolynom(m, hpcVector));
  V measured, recalibrated, reference;
  ICalibrationTransformatorPtr t = modelOf(tof1Of(start));
  // The call works on a copy, so the expected values below cannot be altered by it.
  V given = masses;
  ASSERT_EQ(p.ReCalibMasses(t, given, measured, recalibrated, reference, references, hpcVector, Mode::ID_MODE_C1, start.c2), 0);
  Fitted const f = fittedOf(t);
  EXPECT_NEAR(f.c0, start.c0, 1e-4);
  EXPECT_NEAR(f.C1, start.C1, 1e-2);
  EXPECT_EQ(reference, references);
  for (std::size_t i = 0; i < references.size(); ++i) {
    // The correction's inversion stops within 1e-5 of the exact value; the error itself is 1e-3.
    EXPECT_NEAR(measured[i], masses[i], 1e-7);
    EXPECT_NEAR(recalibrated[i], masses[i], 1e-6);
  }

  // Without the polynomial the same masses pull the model.
  ICalibrationTransformatorPtr plain = modelOf(tof1Of(start));
  // Same masses, mode and c2 as above, with an empty HPC vector. The error now has to go into c0
  // and C1: c0 moves by more than 1e-3, where the corrected refit kept it within 1e-4. This shows
  // that the first part passed because of the polynomial.
  ASSERT_EQ(p.ReCalibMasses(plain, given, measured, recalibrated, reference, references, {}, Mode::ID_MODE_C1, start.c2), 0);
  EXPECT_GT(std::fabs(fittedOf(plain).c0 - start.c0), 1e-3);
}

TEST(HpcPolynomialObject, SpotRecalibrationNeedsTof1Constants) {
  HPCPolynomial const p;
  // The additional TOF2 terms are zero, and the model is still rejected: the type of the constants
  // decides, not their values. Two masses are given because a single one would not lead to a
  // refit.
  ICalibrationTransformatorPtr t = modelOf(tof2Of({150, 4e5, 0.002, 0, 0}));
  V masses{200, 700}, measured, recalibrated, reference;
  EXPECT_NE(messageOf<std::invalid_argument>(
                [&] { p.ReCalibMasses(t, masses, measured, recalibrated, reference, {200, 700}, {}, Mode::ID_MODE_C1, 0.0); }),
            "<no exception>");
}

}  // namespace
}  // namespace qarn::calibration::test
