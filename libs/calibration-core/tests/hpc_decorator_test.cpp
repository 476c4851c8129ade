// The HPC correction decorator: identity when off or without coefficients, the correction inside the
// calibrated range and its Gaussian fade outside, the inversion (also with large negative
// corrections), the decay constant, the vector corrections at 1 and 4 OpenMP threads with their
// failure flag, equality, copies and the description.

#include "calibration_test_support.hpp"
#include "decorator_test_support.hpp"

#include <calibration-core/interfaces/clone.hpp>
#include <calibration-core/transformation/calibration_polynomial_hpc.hpp>
#include <calibration-core/transformation/decorators/calibration_transformator_hpc.hpp>
#include <calibration-core/transformation/decorators/calibration_transformator_index_bounds_checker.hpp>

#include <gtest/gtest.h>

#include <omp.h>

#include <cmath>
#include <functional>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

using namespace qarn::calibration;
using namespace qarn::calibration::test;
using Transformation::CalibrationPolynomialHPC;
using Transformation::CalibrationTransformatorHPC;
using Transformation::CalibrationTransformatorIndexBoundsChecker;

namespace {

using PolyPtr = boost::shared_ptr<ICalibrationPolynomialHPC>;

// Builds a correction from coefficients in ascending powers of the mass, valid from lo to hi.
// poly({2.0, 1e-3}) gives 2.0 + 0.001 * m, which is 2.5 at mass 500.
PolyPtr poly(std::vector<double> coefficients, double lo = 100.0, double hi = 2000.0) {
  return PolyPtr(new CalibrationPolynomialHPC(std::move(coefficients), 0.0, 0.0, lo, hi));
}

/// A correction of a few mDa that grows with the mass: 2 mDa + 1.5 ppm.
PolyPtr typical() { return poly({2e-3, 1.5e-6}); }

/// Zero at both range ends and -25 in the middle: the inversion's search interval (at least the
/// maximum mass correction, 1 m/z, around the mass) misses the solution inside the range.
PolyPtr bump() { return poly({-0.01 * 100 * 200, 0.01 * 300, -0.01}, 100.0, 200.0); }

/// Every mass-producing and mass-consuming operation, scalar and vector, as numbers.
std::vector<double> massResults(ICalibrationTransformator const& t) {
  // The order of the pushes is the contract: two result lists are compared by position. Positions
  // 0..599 hold three values per mass, 600..608 the index checks, 609..1208 the three mass lists
  // and 1209..101208 the index range, which helps to trace a reported position back to its call.
  std::vector<double> r;
  // The masses reach from 20 to 2500 and so cover both sides of the default range 100..2000 as
  // well as its inside.
  std::vector<double> const masses = spread(200, 20.0, 2500.0);
  for (double m : masses) {
    r.push_back(t.MassToRaw(m));
    r.push_back(t.MassToDIndex(m));
    r.push_back(t.MassToIndex(m));
  }
  for (double d : {0.0, 5000.5, 60000.0}) {
    r.push_back(t.DIndexToMass(d));
    // The cast truncates, so 5000.5 is tested as index 5000 here and as a fractional index in the
    // line above.
    r.push_back(t.IndexToMass(static_cast<int>(d)));
    r.push_back(t.RawToMass(t.DIndexToRaw(d)));
  }
  std::vector<double> v;
  // The same v receives each list result in turn, so these calls also run on a vector that still
  // holds the previous output.
  t.MassToRaw(masses, v);
  r.insert(r.end(), v.begin(), v.end());
  t.MassToDIndex(masses, v);
  r.insert(r.end(), v.begin(), v.end());
  std::vector<int> k;
  t.MassToIndex(masses, k);
  r.insert(r.end(), k.begin(), k.end());
  t.IndexToMass(0, 99999, v);
  r.insert(r.end(), v.begin(), v.end());
  t.IndexToMass(std::vector<int>{3, 70000}, v);
  r.insert(r.end(), v.begin(), v.end());
  t.DIndexToMass(std::vector<double>{3.5, 70000.5}, v);
  r.insert(r.end(), v.begin(), v.end());
  t.RawToMass(std::vector<double>{3000.0, 20000.0}, v);
  r.insert(r.end(), v.begin(), v.end());
  r.push_back(t.IndexWidthToMass(500.0, 4.0));
  r.push_back(t.MassWidthToIndex(500.0, 0.01));
  return r;
}

// Comparing bits is stricter than ==: 0.0 and -0.0 differ, while NaNs with the same bits agree.
// The first difference ends this helper but not the calling test.
void expectSameBits(std::vector<double> const& a, std::vector<double> const& b, std::string const& what) {
  ASSERT_EQ(a.size(), b.size()) << what;
  for (std::size_t i = 0; i < a.size(); ++i) ASSERT_EQ(bitsOf(a[i]), bitsOf(b[i])) << what << " at " << i;
}

TEST(HpcDecorator, WithoutCorrectionItIsTheInnerModel) {
  ModelPtr model = tofModel();
  // Taken from the bare model first; each variant without an effective correction has to reproduce
  // this list bit for bit.
  std::vector<double> const expected = massResults(*model);

  CalibrationTransformatorHPC off(model, typical());
  off.SetUseHPC(false);
  expectSameBits(massResults(off), expected, "useHpc false");
  EXPECT_EQ(off.PreciseMassToMass(500.0), 500.0);
  EXPECT_EQ(off.MassToPreciseMass(500.0), 500.0);

  // The use flag is left alone here, so it is the lack of coefficients alone that makes the
  // decorator neutral.
  CalibrationTransformatorHPC empty(model, poly({}));
  expectSameBits(massResults(empty), expected, "no coefficients");

  // A correction replaced by a polynomial without coefficients is gone, and a copy agrees.
  CalibrationTransformatorHPC replaced(model, typical());
  replaced.SetHPCPolynomial(poly({}));
  expectSameBits(massResults(replaced), expected, "correction removed");
  expectSameBits(massResults(*clone<ICalibrationTransformator>(replaced)), expected, "copy of a removed correction");
}

TEST(HpcDecorator, CorrectionInsideAndFadeOutsideTheCalibratedRange) {
  ModelPtr model = tofModel();
  CalibrationTransformatorHPC single(model, poly({0.25}));
  // Both range ends belong to the calibrated range: at 100 and 2000 the full 0.25 applies, without
  // fading.
  for (double m : {100.0, 550.5, 2000.0}) {
    EXPECT_DOUBLE_EQ(single.PreciseMassToMass(m), m + 0.25) << m;
    // On the way from mass to raw the correction comes first and the model second, hence the exact
    // equality with the two steps done by hand.
    EXPECT_EQ(single.MassToRaw(m), model->MassToRaw(single.PreciseMassToMass(m))) << m;
    EXPECT_EQ(single.MassToDIndex(m), model->MassToDIndex(single.PreciseMassToMass(m))) << m;
  }
  // Outside: the end correction fading with exp(-k d^2); k = 1 for an end correction of 0.25.
  EXPECT_DOUBLE_EQ(single.PreciseMassToMass(2001.0), 2001.0 + 0.25 * std::exp(-1.0));
  // 98 lies 2 below the range, so d^2 = 4 and about 0.0046 of the 0.25 is left.
  EXPECT_DOUBLE_EQ(single.PreciseMassToMass(98.0), 98.0 + 0.25 * std::exp(-4.0));

  // Far outside both directions give the model's masses.
  CalibrationTransformatorHPC hpc(model, typical());
  // The nearest of these, 60, is 40 outside the range. With k = 1 the factor exp(-1600) underflows
  // to zero, which is why exact equality can be asked for.
  for (double m : {20.0, 60.0, 2080.0, 2800.0}) {
    EXPECT_EQ(hpc.PreciseMassToMass(m), m) << m;
    EXPECT_EQ(hpc.MassToRaw(m), model->MassToRaw(m)) << m;
    double const raw = model->MassToRaw(m);
    EXPECT_EQ(hpc.RawToMass(raw), model->RawToMass(raw)) << m;
  }
}

// Goes forward with PreciseMassToMass and back with MassToPreciseMass. For the sloped case a
// precise mass of 500 has the correction -3 + 0.5 = -2.5, so the inversion gets 497.5 and has to
// find 500 again.
TEST(HpcDecorator, InversionReturnsThePreciseMass) {
  ModelPtr model = tofModel();
  struct Case {
    char const* name;
    PolyPtr polynomial;
  };
  // Large negative corrections need a search interval wider than the default 1 m/z: the interval
  // follows the magnitude of the end corrections.
  std::vector<Case> const cases{
      {"typical", typical()},
      {"large negative, sloped", poly({-3.0, 1e-3}, 100.0, 1000.0)},
      {"large positive, curved", poly({2.0, 1e-3, 1e-6}, 100.0, 1000.0)},
  };
  for (Case const& c : cases) {
    CalibrationTransformatorHPC hpc(model, c.polynomial);
    for (double precise : spread(50, 120.0, 980.0)) {
      double const m = hpc.PreciseMassToMass(precise);
      double const back = hpc.MassToPreciseMass(m);
      // Checks the inversion twice: the mass found must reproduce m, and it must also be the mass
      // started from, which rules out a second solution elsewhere.
      EXPECT_NEAR(hpc.PreciseMassToMass(back), m, 1e-5) << c.name << " " << precise;
      EXPECT_NEAR(back, precise, 1e-5) << c.name << " " << precise;
      // Through the model: raw of the precise mass and back.
      EXPECT_NEAR(hpc.RawToMass(hpc.MassToRaw(precise)), precise, 1e-5) << c.name << " " << precise;
    }
  }
}

// Compares the decorator with an independent evaluation by CFunction, which returns the corrected
// mass directly instead of a correction to be added.
TEST(HpcDecorator, TheCorrectionIsThePiecewiseFunctionsHpcElementBitForBit) {
  ModelPtr model = tofModel();
  struct Case {
    char const* name;
    std::vector<double> coefficients;  // of the polynomial; F adds 1 to the linear one
    double k;                          // the decay constant these give
  };
  std::vector<Case> const cases{
      {"typical", {2e-3, 1.5e-6}, 1.0},
      {"constant 2: k = e/4 / 4", {2.0}, 0.6795704571147613 / 4.0},
      {"cubic", {-1e-2, 3e-5, -2e-8, 4e-12}, 1.0},
  };
  double const inf = std::numeric_limits<double>::infinity();
  // The even spread covers the inside and both sides; the extra points probe a hair's breadth
  // around the two ends, signed zero, infinities and NaN. At 27.3 outside and k = 1 the factor is
  // exp(-745.29), right where a double underflows to zero.
  std::vector<double> xs = spread(2000, -500.0, 3000.0);
  for (double x : {100.0, 100.0 - 1e-10, 100.0 - 2e-10, 2000.0 + 1e-10, 2000.0 + 3e-10, 2001.0, 1e6, -1e6, 0.0, -0.0, inf,
                   -inf, std::numeric_limits<double>::quiet_NaN(), 2000.0 + 27.3, 100.0 - 27.3}) {
    xs.push_back(x);
  }
  for (Case const& c : cases) {
    CalibrationTransformatorHPC hpc(model, poly(c.coefficients));
    std::vector<double> y = c.coefficients;
    // A constant polynomial has no linear coefficient yet, so one is added before it can take the
    // 1.
    if (y.size() == 1) y.push_back(0.0);
    // The 1 stands for the mass itself: x + c(x) has the coefficients of c with the linear one
    // raised by 1. {2.0} thus becomes {2.0, 1.0}, that is 2 + x.
    y[1] += 1.0;
    qarn::math::CFunction f;
    f.Init(qarn::math::CFunction::E_MODE_POLYNOM_HPC_EXT, {100.0, 2000.0, c.k}, y);
    for (double x : xs) ASSERT_EQ(bitsOf(hpc.PreciseMassToMass(x)), bitsOf(f(x))) << c.name << " at " << x;
  }
}

// The cases follow k = min(1, (e/4) / c^2), where c is the end correction of larger magnitude. The
// steepest slope of c * exp(-k d^2) is |c| * sqrt(2k/e), about 0.71 for the uncapped k. As this is
// below 1, mass plus correction keeps rising outside the range and stays invertible.
TEST(HpcDecorator, DecayConstantFollowsTheLargerEndCorrectionMagnitude) {
  ModelPtr model = tofModel();
  struct Case {
    char const* name;
    double atLo, atHi;  // end corrections at 100 and 1100
    double k;
  };
  std::vector<Case> const cases{
      {"no correction at the ends", 0.0, 0.0, 1.0},
      {"small: capped at 1", -0.5, 0.2, 1.0},
      {"large negative end decides", -2.0, 0.5, 0.6795704571147613 / 4.0},
      {"large positive end decides", 0.5, 3.0, 0.6795704571147613 / 9.0},
  };
  for (Case const& c : cases) {
    // Lays a straight line through both end corrections. For -2.0 and 0.5 the slope is 0.0025 and
    // the constant -2.25, which gives -2.25 + 2.75 = 0.5 at 1100.
    double const slope = (c.atHi - c.atLo) / 1000.0;
    CalibrationTransformatorHPC hpc(model, poly({c.atLo - slope * 100.0, slope}, 100.0, 1100.0));
    // One m/z above the range the correction is the end's times exp(-k).
    EXPECT_NEAR(hpc.PreciseMassToMass(1101.0) - 1101.0, c.atHi * std::exp(-c.k), 1e-9) << c.name;
    // 97 is 3 below the range, hence the factor 9. Both ends fade with the same k, even where the
    // other end decided it.
    EXPECT_NEAR(hpc.PreciseMassToMass(97.0) - 97.0, c.atLo * std::exp(-9.0 * c.k), 1e-9) << c.name;
  }
}

// The decay constant has to survive copying while the correction is off. The end corrections are
// -2.9 and -2.0, so k is about 0.6796 / 8.41 = 0.081. A copy that fell back to k = 1 would have
// almost no correction left at 1003, where the source still has about -0.97.
TEST(HpcDecorator, ACopyOfASwitchedOffDecoratorCorrectsLikeItsSourceOnceSwitchedOn) {
  CalibrationTransformatorHPC source(tofModel(), poly({-3.0, 1e-3}, 100.0, 1000.0));
  source.SetUseHPC(false);
  auto const copy = clone<ICalibrationTransformatorHPC>(source);
  source.SetUseHPC(true);
  copy->SetUseHPC(true);
  // The masses lie outside 100..1000 on purpose, since inside the range the decay constant has no
  // influence.
  for (double m : {1000.5, 1003.0, 95.0}) EXPECT_EQ(copy->PreciseMassToMass(m), source.PreciseMassToMass(m)) << m;
}

TEST(HpcDecorator, VectorCorrectionsAtOneAndFourThreads) {
  ModelPtr model = tofModel();
  CalibrationTransformatorHPC hpc(model, typical());
  std::vector<double> const masses = spread(1001, 20.0, 2500.0);
  // The expected values come from the scalar forms, before a thread count is set, and are used for
  // both counts.
  std::vector<double> expectedModel, expectedPrecise;
  for (double m : masses) {
    expectedModel.push_back(hpc.PreciseMassToMass(m));
    expectedPrecise.push_back(hpc.MassToPreciseMass(m));
  }
  for (int threads : {1, 4}) {
    OmpThreads scope(threads);
    // Starts with the wrong size and stale content, so the call has to resize the output and
    // overwrite what was there.
    std::vector<double> out(3, 9.0);
    hpc.PreciseMassesToMasses(masses, out);
    expectSameBits(out, expectedModel, "PreciseMassesToMasses");
    hpc.MassesToPreciseMasses(masses, out);
    expectSameBits(out, expectedPrecise, "MassesToPreciseMasses");
    std::vector<double> inPlace = masses;
    // Input and output are the same vector here. This requires that handling the output does not
    // destroy input elements still to be read.
    hpc.MassesToPreciseMasses(inPlace, inPlace);
    expectSameBits(inPlace, expectedPrecise, "MassesToPreciseMasses on itself");
    // Empty input must empty the output as well and not leave the previous 1001 results in it.
    hpc.PreciseMassesToMasses(std::vector<double>{}, out);
    EXPECT_TRUE(out.empty());

    std::vector<double> raws;
    // The raw values come from the model alone, so RawToMass of the decorator has a correction to
    // undo.
    model->MassToRaw(masses, raws);
    std::vector<double> got;
    hpc.RawToMass(raws, got);
    for (std::size_t i = 0; i < raws.size(); ++i) ASSERT_EQ(bitsOf(got[i]), bitsOf(hpc.RawToMass(raws[i]))) << i;
    hpc.MassToDIndex(masses, got);
    for (std::size_t i = 0; i < masses.size(); ++i) ASSERT_EQ(bitsOf(got[i]), bitsOf(hpc.MassToDIndex(masses[i]))) << i;
  }
}

TEST(HpcDecorator, AFailingInversionIsFlaggedAfterTheOthersAreConverted) {
  ModelPtr model = tofModel();
  CalibrationTransformatorHPC hpc(model, bump());
  // The precise mass belonging to 150 is about 129.3, where the correction is about 20.7. As the
  // correction is zero at both range ends, the search stays within 1 m/z of 150 and cannot reach
  // it.
  double const failing = 150.0;
  try {
    hpc.MassToPreciseMass(failing);
    ADD_FAILURE() << "no exception";
  } catch (std::logic_error const& e) {
    EXPECT_STREQ(e.what(), "hpc polynomial could not be inverted in a unique way");
    EXPECT_TRUE(hasStackTrace(e));
  }

  // 60, 400 and 2500 lie outside 100..200, where the end corrections of zero leave the mass as it
  // is. The failing mass appears twice, with convertible ones around it, so the loop has to
  // continue after a failure.
  std::vector<double> const masses{60.0, failing, 400.0, 2500.0, failing};
  std::vector<double> raws;
  model->MassToRaw(masses, raws);
  for (int threads : {1, 4}) {
    OmpThreads scope(threads);
    std::vector<double> out;
    // An exception must not leave an OpenMP parallel region, so the vector form reports a failed
    // element after the loop, with one general message instead of the element's own.
    EXPECT_EQ(messageOf<std::logic_error>([&] { hpc.MassesToPreciseMasses(masses, out); }),
              "a transformation failed, most likely due to bad calibration constants")
        << threads;
    ASSERT_EQ(out.size(), masses.size());
    EXPECT_EQ(out[0], 60.0);
    EXPECT_EQ(out[1], 0.0);  // failed: keeps the value it had
    EXPECT_EQ(out[2], 400.0);
    EXPECT_EQ(out[4], 0.0);

    // RawToMass fails in its second step: the model's masses are already in the output when the
    // inversion gives up, so a failed element holds that mass and not 0 as above.
    std::vector<double> got;
    EXPECT_EQ(messageOf<std::logic_error>([&] { hpc.RawToMass(raws, got); }),
              "a transformation failed, most likely due to bad calibration constants")
        << threads;
    ASSERT_EQ(got.size(), masses.size());
    EXPECT_EQ(got[1], model->RawToMass(raws[1]));  // the model's mass, uncorrected
    EXPECT_EQ(got[3], model->RawToMass(raws[3]));
  }

  // Inside a parallel region the loop is serial and the element's own error comes through.
  std::string message;
#pragma omp parallel num_threads(2)
  {
#pragma omp single
    {
      // One thread of the region runs this block. The exception has to be caught here, inside the
      // region; message is declared outside, so it is shared and can be read once the region has
      // ended.
      std::vector<double> out;
      try {
        hpc.MassesToPreciseMasses(masses, out);
      } catch (std::exception const& e) {
        message = e.what();
      }
    }
  }
  EXPECT_EQ(message, "hpc polynomial could not be inverted in a unique way");
}

TEST(HpcDecorator, EqualityIgnoresTheUseFlagAndTheMaximumCorrection) {
  ModelPtr model = tofModel();
  CalibrationTransformatorHPC a(model, typical());
  // Uses a second model built with the same parameters, so equality has to rest on values and not
  // on the same object.
  CalibrationTransformatorHPC b(tofModel(), typical());
  b.SetUseHPC(false);
  b.SetMaxMassCorrection(7.0);
  EXPECT_TRUE(a.Equals(b));
  // From here on one thing differs at a time: a coefficient, the inner model, the kind of
  // decorator, and finally the bare inner model without a decorator.
  EXPECT_FALSE(a.Equals(CalibrationTransformatorHPC(model, poly({2e-3, 1.6e-6}))));
  EXPECT_FALSE(a.Equals(CalibrationTransformatorHPC(tofModel(151.0), typical())));
  EXPECT_FALSE(a.Equals(CalibrationTransformatorIndexBoundsChecker(model, 0.0, 1e6)));
  EXPECT_FALSE(a.Equals(*model));
}

TEST(HpcDecorator, CopiesOwnTheirModelAndPolynomial) {
  ModelPtr model = tofModel();
  PolyPtr const polynomial = typical();
  // Held by a unique_ptr so that the source can be destroyed below while its copy lives on.
  auto source = std::make_unique<CalibrationTransformatorHPC>(model, polynomial);
  source->SetMaxMassCorrection(3.0);
  polynomial->SetPolynomialCoefficients({5.0});  // the decorator keeps its own copy
  model->SetIndexOffset(4.0);                    // and its own model
  EXPECT_TRUE(source->GetHPCPolynomial()->Equals(typical()));
  EXPECT_EQ(source->GetIndexOffset(), 0.0);
  // The getter hands out a copy: changing C0 on it leaves the decorator's polynomial at 0, and a
  // new correction has to go in through SetHPCPolynomial.
  source->GetHPCPolynomial()->SetC0(8.0);
  EXPECT_EQ(source->GetHPCPolynomial()->GetC0(), 0.0);

  // Recorded before the source is changed. The copy must still give these results after the
  // source's offset has moved and the source is gone.
  std::vector<double> const expected = massResults(*source);
  auto const copy = clone<ICalibrationTransformatorHPC>(*source);
  EXPECT_EQ(copy->GetMaxMassCorrection(), 3.0);
  source->SetIndexOffset(2.0);
  source.reset();
  expectSameBits(massResults(*copy), expected, "copy after the source is gone");
  copy->SetIndexOffset(1.0);
  // An offset set on the decorator ends up in its inner model.
  EXPECT_EQ(copy->GetInternalTransformator().GetIndexOffset(), 1.0);

  // Taking another model over with the correction of an existing decorator.
  CalibrationTransformatorHPC like(tofModel(), typical());
  like.SetUseHPC(false);
  like.SetMaxMassCorrection(6.0);
  auto inner = std::make_unique<CalibrationTransformatorTOFLinear>(tof1Linear(151.0, 4e6, 0.0, Grid{2000.0, 0.25}));
  // The address has to be noted before the move, because inner is empty afterwards. The same
  // address later proves that the decorator took the object over instead of copying it.
  ICalibrationTransformator* const innerAddress = inner.get();
  // Takes the polynomial, the use flag and the maximum correction from like, but not its model.
  CalibrationTransformatorHPC moved(std::move(inner), like);
  EXPECT_EQ(&moved.GetInternalTransformator(), innerAddress);
  EXPECT_FALSE(moved.GetUseHPC());
  EXPECT_EQ(moved.GetMaxMassCorrection(), 6.0);
  EXPECT_TRUE(moved.GetHPCPolynomial()->Equals(typical()));
  EXPECT_EQ(messageOf<std::invalid_argument>([&] { moved.SetHPCPolynomial(PolyPtr()); }),
            "HPC correction needs a non-null polynomial.");
}

TEST(HpcDecorator, WidthsAndTheRestGoThroughTheDecorator) {
  ModelPtr model = tofModel();
  CalibrationTransformatorHPC hpc(model, poly({0.25}));
  double const d = hpc.MassToDIndex(500.0);
  // A width is the distance between the corrected masses half a width to each side: 4 indices
  // around d means d - 2 to d + 2.
  EXPECT_DOUBLE_EQ(hpc.IndexWidthToMass(500.0, 4.0), std::fabs(hpc.DIndexToMass(d + 2.0) - hpc.DIndexToMass(d - 2.0)));
  EXPECT_DOUBLE_EQ(hpc.MassWidthToIndex(500.0, 0.5), std::fabs(hpc.MassToDIndex(500.25) - hpc.MassToDIndex(499.75)));
  double const m0 = hpc.IndexToMass(0);
  // At index 0 the window is one-sided: it starts at m0 and extends the full 1.0 upwards, instead
  // of 0.5 to each side.
  EXPECT_DOUBLE_EQ(hpc.MassWidthToIndex(m0, 1.0), std::fabs(hpc.MassToDIndex(m0 + 1.0) - hpc.MassToDIndex(m0)));
  EXPECT_EQ(hpc.GetStrategyID(), model->GetStrategyID());
  // Conversions between index and raw value involve no mass, so the correction must not touch
  // them.
  EXPECT_EQ(hpc.IndexToRaw(77), model->IndexToRaw(77));
  EXPECT_EQ(hpc.RawToDIndex(5000.0), model->RawToDIndex(5000.0));
  std::string data, modelData = "x";
  // Both calls are expected to throw, and the decorator must pass on the same message as its inner
  // model.
  EXPECT_EQ(messageOf<std::logic_error>([&] { hpc.SerializeDataToString(data); }),
            messageOf<std::logic_error>([&] { dynamic_cast<ICalibrationSerializationTransformators&>(*model).SerializeToString(modelData); }));
}

TEST(HpcDecorator, Description) {
  ModelPtr model = linearModel();
  CalibrationTransformatorHPC hpc(model, typical());
  // Switched off so that the flag is printed as 0; the polynomial still appears in the text, as it
  // is kept while unused.
  hpc.SetUseHPC(false);
  EXPECT_EQ(hpc.ToString(), "CalibrationTransformatorHPC[ V9.9CLinearTestModel, useHpc = 0\n" + model->ToString() +
                                typical()->ToString() + "] \n");
}

}  // namespace
