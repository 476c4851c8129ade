// The first-generation time-of-flight models: t = c0 + sqrt(1e12 / c1 * m) (+ c2 * m), their inverses
// on both sides of c0, the quadratic policy in both argument forms, and their mass ranges.

#include "calibration_test_support.hpp"
#include "model_test_support.hpp"

#include <calibration-core/interfaces/clone.hpp>
#include <calibration-core/transformation/policies/raw_mass_policies.hpp>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <stdexcept>
#include <string>
#include <typeinfo>
#include <vector>

using namespace qarn::calibration;
using namespace qarn::calibration::test;
using namespace qarn::calibration::Transformation;

namespace {

double const kInf = std::numeric_limits<double>::infinity();
// Raised as std::logic_error when a raw value has no real root. The two messages below come from
// the mass range search as std::runtime_error.
char const* const kComplex = "complex valued solution in computation due to invalid calibration constants/value range";
char const* const kNegativeMass = "Mass->time mapping not defined for specified value of 'm0'";
char const* const kNotIncreasing = "Polynomial not strictly monotonously increasing at x0.";

// Both signs, zero, and values just beside zero, where the square root is steepest, up to 1e5.
std::vector<double> const kMasses{-3000.0, -500.0, -1.0, -1e-9, 0.0, 1e-9, 0.5, 1.0, 150.0, 922.5, 3000.0, 1e5};

// The tolerance is relative above mass 1 and absolute below it: 1e-7 for mass 1e5, but 1e-12 for
// 1e-9 and for 0, where a relative one would shrink to nothing.
void expectRoundTrip(ICalibrationTransformator const& t, std::vector<double> const& masses, char const* name) {
  for (double m : masses) {
    EXPECT_NEAR(t.RawToMass(t.MassToRaw(m)), m, 1e-12 * std::max(1.0, std::fabs(m))) << name << " mass " << m;
  }
}

}  // namespace

TEST(TOF1Linear, SignedRootAndSquare) {
  // With c1 = 1e12 the factor 1e12 / c1 is 1, so raw is the plain root of the mass. Negative
  // masses take the root of their size and keep the sign: -4 gives -2 and back.
  CalibrationTransformatorTOFLinear const t = tof1Linear(0.0, 1e12);  // A1 = 1
  EXPECT_EQ(t.MassToRaw(4.0), 2.0);
  EXPECT_EQ(t.MassToRaw(-4.0), -2.0);
  EXPECT_EQ(t.RawToMass(-2.0), -4.0);
  EXPECT_EQ(t.RawToMass(0.0), 0.0);

  // Instrument-like constants: flight time in ns for c1 = 4e5 (A1 = 2.5e6), masses on both sides.
  CalibrationTransformatorTOFLinear const real = tof1Linear(150.0, 4e5, 0.0, {2000.0, 0.25});
  EXPECT_DOUBLE_EQ(real.MassToRaw(922.5), 150.0 + std::sqrt(2.5e6 * 922.5));
  // Index 100 is raw 2000 + 0.25 * 100 = 2025. Less c0 that is 1875, and 1875 squared over 2.5e6
  // gives mass 1.40625.
  EXPECT_DOUBLE_EQ(real.IndexToMass(100), std::pow(2000.0 + 25.0 - 150.0, 2) / 2.5e6);
  EXPECT_EQ(real.MassToIndex(real.IndexToMass(1234)), 1234);
  expectRoundTrip(real, kMasses, "linear");
}

TEST(TOF1Linear, QuadraticCoefficientIsKeptButConvertsNothing) {
  // If c2 took part, it would add 5e-3 * 1e5 = 500 to the raw value at mass 1e5, so exact equality
  // shows that it is ignored.
  CalibrationTransformatorTOFLinear const withC2 = tof1Linear(150.0, 4e5, 5e-3);
  CalibrationTransformatorTOFLinear const without = tof1Linear(150.0, 4e5, 0.0);
  for (double m : kMasses) EXPECT_EQ(withC2.MassToRaw(m), without.MassToRaw(m)) << m;
  EXPECT_EQ(withC2.RawToMass(5000.0), without.RawToMass(5000.0));
  EXPECT_FALSE(withC2.Equals(without)) << "the records differ in c2";
}

TEST(TOF1Linear, MonotonicRangeIsAllNonNegativeMasses) {
  CalibrationTransformatorTOFLinear const t = tof1Linear(150.0, 4e5);
  for (double m : {0.0, 1.0, 5000.0}) {
    // The range does not depend on the starting mass, and it begins at 0 although MassToRaw itself
    // also accepts negative masses.
    EXPECT_EQ(t.monotonicMassRange(m), std::make_pair(0.0, kInf)) << m;
    EXPECT_EQ(t.usableMassRange(m, 0.0), std::make_pair(0.0, kInf)) << m;
    EXPECT_EQ(t.usableMassRange(m, 1e-3), std::make_pair(0.0, kInf)) << m;
  }
  EXPECT_EQ(messageOf<std::runtime_error>([&] { t.monotonicMassRange(-1.0); }), kNegativeMass);
  // No real slope for c1 < 0: the search refuses it.
  EXPECT_EQ(messageOf<std::runtime_error>([] { tof1Linear(150.0, -4e5).monotonicMassRange(100.0); }), kNotIncreasing);
}

TEST(TOF1Quadratic, WithoutC2ItConvertsAsTheLinearModel) {
  CalibrationTransformatorTOFQuadratic const q = tof1Quadratic(150.0, 4e5, 0.0, {2000.0, 0.25});
  CalibrationTransformatorTOFLinear const l = tof1Linear(150.0, 4e5, 0.0, {2000.0, 0.25});
  for (double m : kMasses) EXPECT_DOUBLE_EQ(q.MassToRaw(m), l.MassToRaw(m)) << m;
  // The tolerance is a fraction of the expected mass. At raw 150 that mass is 0, so the quadratic
  // model has to return exactly 0 there.
  for (double t : {0.0, 100.0, 150.0, 151.0, 5000.0, 60000.0}) EXPECT_NEAR(q.RawToMass(t), l.RawToMass(t), 1e-12 * std::fabs(l.RawToMass(t))) << t;
  // Equal results do not make equal models, and the comparison must say so from either side.
  EXPECT_FALSE(q.Equals(l));
  EXPECT_FALSE(l.Equals(q));
}

TEST(TOF1Quadratic, InverseIsExactOnBothSidesAndOddAboutC0) {
  CalibrationTransformatorTOFQuadratic const t = tof1Quadratic(150.0, 4e5, 2e-3, {2000.0, 0.25});
  expectRoundTrip(t, kMasses, "quadratic");
  EXPECT_EQ(t.RawToMass(150.0), 0.0);
  // Raw values equally far from c0 give masses of opposite sign and identical size, for example
  // raw 140 and 160 for e = 10. The comparison is exact.
  for (double e : {0.5, 10.0, 1e4}) EXPECT_EQ(t.RawToMass(150.0 - e), -t.RawToMass(150.0 + e)) << e;
  // t = c0 + sqrt(A1 m) + c2 m, evaluated as the model does.
  EXPECT_EQ(t.MassToRaw(922.5), 150.0 + std::sqrt(2.5e6 * 922.5) + 2e-3 * 922.5);
  EXPECT_EQ(t.MassToIndex(t.IndexToMass(777)), 777);

  // A default model turns mass 9 into raw 3 and index 3 into mass 9.
  CalibrationTransformatorTOFQuadratic const defaults;
  EXPECT_EQ(defaults.MassToRaw(9.0), 3.0);
  EXPECT_EQ(defaults.IndexToMass(3), 9.0);
}

TEST(TOF1Quadratic, DegenerateLinearCoefficient) {
  // c1 = infinity gives A1 = 0: the inverse becomes (t - c0) / c2, and 0 / 0 at c0.
  CalibrationTransformatorTOFQuadratic const a1Zero = tof1Quadratic(10.0, kInf, 0.5);
  // (14 - 10) / 0.5 = 8, and on the other side (6 - 10) / 0.5 = -8.
  EXPECT_DOUBLE_EQ(a1Zero.RawToMass(14.0), 8.0);
  EXPECT_DOUBLE_EQ(a1Zero.RawToMass(6.0), -8.0);
  EXPECT_TRUE(std::isnan(a1Zero.RawToMass(10.0)));
  // With both coefficients 0 the raw value is c0 for finite masses, and the inverse goes to
  // infinity with the sign of the side of c0.
  CalibrationTransformatorTOFQuadratic const flat = tof1Quadratic(10.0, kInf, 0.0);
  EXPECT_EQ(flat.RawToMass(14.0), kInf);
  EXPECT_EQ(flat.RawToMass(6.0), -kInf);
}

TEST(TOF1Quadratic, NegativeC2LimitsTheRawValuesThatHaveAMass) {
  // A1 = 1, A2 = -0.01: no mass farther than A1 / (4 |A2|) = 25 from c0 = 100, on either side.
  CalibrationTransformatorTOFQuadratic const t = tof1Quadratic(100.0, 1e12, -0.01);
  // Distances 0 and 24.9 lie within the limit of 25, while the next line starts at 25.1.
  for (double raw : {100.0, 124.9, 75.1}) EXPECT_NO_THROW(t.RawToMass(raw)) << raw;
  for (double raw : {125.1, 74.9, 1e9, -1e9}) EXPECT_EQ(messageOf<std::logic_error>([&] { t.RawToMass(raw); }), kComplex) << raw;
  // The forward direction has no such limit. Mass 2500 gives 100 + 50 - 25 = 125, the highest raw
  // value, and larger masses fall again but stay finite.
  for (double m : {-1e12, -2500.0, 0.0, 2500.0, 1e12}) EXPECT_TRUE(std::isfinite(t.MassToRaw(m))) << m;
  // Conversions that start from an index, whole or fractional, run into the same limit and pass
  // the error on.
  EXPECT_EQ(messageOf<std::logic_error>([&] { t.IndexToMass(126); }), kComplex);
  EXPECT_EQ(messageOf<std::logic_error>([&] { t.DIndexToMass(125.5); }), kComplex);
}

TEST(RMQuadratic, PlainArgumentFormInvertsOnlyAtOrAboveA0) {
  // raw = A0 + A1 x + A2 x^2 with A0 0, A1 1, A2 0.1.
  RMQuadratic<NoSquareRoot> p;
  // The policy is used without a transformator here, so the coefficients are handed to it
  // directly: c1 = 1e12 gives A1 = 1.
  p.UpdateFunctionalConstants(createCalibrationConstantsFunctionalTOF1(0.0, 1e12, 0.1));
  // Forward 3 + 0.1 * 9 = 3.9, and back (-1 + sqrt(1 + 0.4 * 3.9)) / 0.2 = (-1 + 1.6) / 0.2 = 3.
  EXPECT_NEAR(p.RawToMass(p.MassToRaw(3.0)), 3.0, 1e-15);
  EXPECT_EQ(p.RawToMass(0.0), 0.0);
  // Below A0 the inverse is the root of the mirrored polynomial A0 + A1 x - A2 x^2.
  EXPECT_NEAR(p.RawToMass(-1.0), (1.0 - std::sqrt(1.4)) / 0.2, 1e-15);
  EXPECT_NEAR(p.RawToMass(-1.0), -0.9161, 1e-4);
  // -1.1270 + 0.1 * 1.2702 is -1, so this root does solve the forward polynomial. Below A0 the
  // plain form is therefore not the inverse of MassToRaw.
  EXPECT_NEAR(p.MassToRaw((-1.0 + std::sqrt(0.6)) / 0.2), -1.0, 1e-15) << "the forward root, -1.1270, is not returned";
  EXPECT_EQ(p.RawToMass(-2.0), -p.RawToMass(2.0));
  // Discriminant limit of the plain form: A1^2 / (4 |A2|).
  RMQuadratic<NoSquareRoot> negative;
  negative.UpdateFunctionalConstants(createCalibrationConstantsFunctionalTOF1(0.0, 1e12 / 2.0, -0.1));  // A1 = 2
  // 2 squared over 4 * 0.1 gives the limit 10, which 9.9 keeps and 10.1 exceeds.
  EXPECT_NO_THROW(negative.RawToMass(9.9));
  EXPECT_EQ(messageOf<std::logic_error>([&] { negative.RawToMass(10.1); }), kComplex);
}

TEST(TOF1Quadratic, MonotonicRangeIsRepairedAtItsEnds) {
  CalibrationTransformatorTOFQuadratic const rising = tof1Quadratic(150.0, 4e5, 1e-3);
  EXPECT_EQ(rising.monotonicMassRange(500.0), std::make_pair(0.0, kInf));
  EXPECT_EQ(rising.usableMassRange(500.0, 0.1), std::make_pair(0.0, kInf));

  // A1 = 1, c2 = -0.01: the flight time peaks at sqrt(m) = 50, mass 2500.
  CalibrationTransformatorTOFQuadratic const peaked = tof1Quadratic(100.0, 1e12, -0.01);
  // Mass 400 lies on the rising side, with root 20 and raw 100 + 20 - 4 = 116, so the search can
  // extend from there to the peak.
  auto const range = peaked.monotonicMassRange(400.0);
  EXPECT_EQ(range.first, 0.0);
  // The upper end may fall short of the peak by at most 0.25, but must not pass it, because beyond
  // 2500 the raw value falls again.
  EXPECT_LE(range.second, 2500.0);
  EXPECT_GE(range.second, 2500.0 * (1 - 1e-4));
  // The raw value at the upper end lies almost on the limit of 125, where a small overshoot would
  // make the inverse throw.
  EXPECT_NO_THROW(peaked.RawToMass(peaked.MassToRaw(range.second)));
  EXPECT_EQ(peaked.usableMassRange(400.0, 5.0), range);
  // Mass 3000 is already past the peak, where the raw value falls, so there is no increasing range
  // to start from.
  EXPECT_EQ(messageOf<std::runtime_error>([&] { peaked.monotonicMassRange(3000.0); }), kNotIncreasing);
  EXPECT_EQ(messageOf<std::runtime_error>([&] { peaked.monotonicMassRange(-0.5); }), kNegativeMass);
}

TEST(AllModels, CopiesKeepTheOffsetConvertAlikeAndAreEqual) {
  for (NamedModel const& m : allModels()) {
    auto copy = qarn::calibration::clone<ICalibrationTransformator>(*m.model);
    EXPECT_TRUE(copy->Equals(*m.model)) << m.name;
    EXPECT_EQ(copy->GetIndexOffset(), 0.25) << m.name;
    // The copy is made through the interface, so the dynamic type is checked to show that the full
    // model was copied.
    EXPECT_EQ(dynamicType(*copy), dynamicType(*m.model)) << m.name;
    EXPECT_EQ(bitsOf(copy->IndexToMass(4321)), bitsOf(m.model->IndexToMass(4321))) << m.name;
  }
}

TEST(AllModels, FoldingTheIndexOffsetKeepsEveryIndexConversion) {
  for (NamedModel const& m : allModels()) {
    // The results are taken before the call, because folding changes the model in place and the
    // old offset is gone afterwards.
    std::vector<double> before;
    m.model->IndexToMass(-100, 100000, before);
    double const rawBefore = m.model->IndexToRaw(5);
    int const indexBefore = m.model->MassToIndex(922.5);
    m.model->AssimilateIndexOffset();
    EXPECT_EQ(m.model->GetIndexOffset(), 0.0) << m.name;
    // The raw value has to match exactly, while the masses below may differ by rounding.
    EXPECT_EQ(m.model->IndexToRaw(5), rawBefore) << m.name;
    EXPECT_EQ(m.model->MassToIndex(922.5), indexBefore) << m.name;
    std::vector<double> after;
    m.model->IndexToMass(-100, 100000, after);
    ASSERT_EQ(after.size(), before.size());
    // The tolerance is relative, so a mass of 0 must stay exactly 0. The first mismatch ends the
    // test, which keeps a wrong fold from reporting a failure for every index.
    for (std::size_t i = 0; i < after.size(); ++i) ASSERT_NEAR(after[i], before[i], 1e-12 * std::fabs(before[i])) << m.name << " " << i;
  }
}
