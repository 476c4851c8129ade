// The second-generation time-of-flight models: the mass shift dm, agreement with the first-generation
// models where the shift is 0, the corrected quadratic estimate of the cubic model, equality between
// plain and temperature-compensated records, and the linear and quadratic mass ranges.

#include "calibration_test_support.hpp"
#include "model_test_support.hpp"

#include <calibration-core/interfaces/clone.hpp>

#include <gtest/gtest.h>

#include <omp.h>

#include <cmath>
#include <limits>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

using namespace qarn::calibration;
using namespace qarn::calibration::test;
using namespace qarn::calibration::Transformation;

namespace {

double const kInf = std::numeric_limits<double>::infinity();
// Tests compare these messages in full, so a change of wording in the models shows up here.
char const* const kComplex = "complex valued solution in computation due to invalid calibration constants/value range";
char const* const kNegativeMass = "Mass->time mapping not defined for specified value of 'm0'";
char const* const kNotIncreasing = "Polynomial not strictly monotonously increasing at x0.";

Grid const kGrid{2000.0, 0.25};
// The values lie on both sides of the origin -dm for the shifts 0, 2 and 5 used below, and -2 hits
// the origin itself for dm = 2.
std::vector<double> const kMasses{-3000.0, -500.0, -2.0, -1.0, 0.0, 0.5, 1.0, 150.0, 922.5, 3000.0, 1e5};
// Most tests use c0 = 150, so 149, 150 and 151 straddle the point where the root changes sign.
std::vector<double> const kRaws{0.0, 100.0, 149.0, 150.0, 151.0, 2000.0, 5000.0, 60000.0};

/// Every scalar conversion of `a` and `b` gives the same bits.
void expectIdentical(ICalibrationTransformator const& a, ICalibrationTransformator const& b, char const* what) {
  for (double m : kMasses) {
    EXPECT_EQ(bitsOf(a.MassToRaw(m)), bitsOf(b.MassToRaw(m))) << what << " mass " << m;
    EXPECT_EQ(bitsOf(a.MassToDIndex(m)), bitsOf(b.MassToDIndex(m))) << what << " mass " << m;
  }
  for (double t : kRaws) EXPECT_EQ(bitsOf(a.RawToMass(t)), bitsOf(b.RawToMass(t))) << what << " raw " << t;
  for (int i : {-10, 0, 17, 100000}) EXPECT_EQ(bitsOf(a.IndexToMass(i)), bitsOf(b.IndexToMass(i))) << what << " index " << i;
}

void expectRoundTrip(ICalibrationTransformator const& t, double from, char const* what) {
  for (double m : kMasses) {
    // A model whose inverse does not undo its forward direction below -dm passes its origin as the
    // lower limit; -kInf keeps all the masses.
    if (m < from) continue;
    // The bound is relative for masses above 1 in size and absolute below, since a purely relative
    // one would demand an exact result at mass 0.
    EXPECT_NEAR(t.RawToMass(t.MassToRaw(m)), m, 1e-12 * std::max(1.0, std::fabs(m))) << what << " mass " << m;
  }
}

}  // namespace

TEST(TOF2Linear, ShiftMovesTheOriginToMinusDm) {
  CalibrationTransformatorTOF2Linear const t = tof2Linear(150.0, 4e5, 2.0, kGrid);
  EXPECT_EQ(t.MassToRaw(-2.0), 150.0);
  EXPECT_EQ(t.RawToMass(150.0), -2.0);
  CalibrationTransformatorTOF2Linear const unshifted = tof2Linear(150.0, 4e5, 0.0, kGrid);
  // The sum 98 + 2 is exactly 100, so both models take the root of the same number and exact
  // equality holds. The raw value is 150 + 10 * sqrt(1e12 / 4e5), about 15961.4. The way back
  // rounds, hence the tolerance on the next check.
  EXPECT_EQ(t.MassToRaw(98.0), unshifted.MassToRaw(100.0));
  EXPECT_NEAR(t.RawToMass(unshifted.MassToRaw(100.0)), 98.0, 1e-12);
  expectRoundTrip(t, -kInf, "TOF2 linear, both sides of -dm");

  CalibrationTransformatorTOF2Linear const defaults;
  EXPECT_EQ(defaults.MassToRaw(100.0), 10.0);
  // Negative arguments keep their sign through root and square: -4 gives -2, and raw -3 gives -9.
  EXPECT_EQ(defaults.MassToRaw(-4.0), -2.0);
  EXPECT_EQ(defaults.RawToMass(-3.0), -9.0);
}

TEST(TOF2Linear, WithoutShiftItIsTheFirstGenerationLinearModel) {
  CalibrationTransformatorTOF2Linear const tof2 = tof2Linear(150.0, 4e5, 0.0, kGrid);
  CalibrationTransformatorTOFLinear const tof1 = tof1Linear(150.0, 4e5, 0.0, kGrid);
  expectIdentical(tof2, tof1, "TOF2 vs TOF1 linear");
  // Equality looks at the kind of model as well as its numbers: identical conversions do not make
  // the two generations equal, in either direction.
  EXPECT_FALSE(tof2.Equals(tof1));
  EXPECT_FALSE(tof1.Equals(tof2));
  auto clone = qarn::calibration::clone<ICalibrationTransformator>(tof2);
  EXPECT_TRUE(tof2.Equals(*clone));
  // Zero higher coefficients do not turn a quadratic or cubic model into an equal of the linear
  // one.
  EXPECT_FALSE(tof2.Equals(tof2Quadratic(150.0, 4e5, 0.0, 0.0, kGrid)));
  EXPECT_FALSE(tof2.Equals(tof2Cubic(150.0, 4e5, 0.0, 0.0, 0.0, kGrid)));
}

TEST(TOF2Linear, MonotonicRangeStartsAtMinusDm) {
  CalibrationTransformatorTOF2Linear const t = tof2Linear(150.0, 4e5, 2.0);
  for (double m : {-2.0, 0.0, 500.0}) {
    EXPECT_EQ(t.monotonicMassRange(m), std::make_pair(-2.0, kInf)) << m;
    // The linear inverse needs no approximation, so the error bound of 1e-6 leaves the monotonic
    // range as it is.
    EXPECT_EQ(t.usableMassRange(m, 1e-6), std::make_pair(-2.0, kInf)) << m;
  }
  // Mass -2.5 gives m + dm = -0.5. The range query refuses a negative value there, although the
  // conversions themselves accept such masses.
  EXPECT_EQ(messageOf<std::runtime_error>([&] { t.monotonicMassRange(-2.5); }), kNegativeMass);
}

TEST(TOF2Quadratic, ShiftAndAgreementWithTheOtherModels) {
  CalibrationTransformatorTOF2Quadratic const t = tof2Quadratic(150.0, 4e5, 1e-3, 5.0, kGrid);
  EXPECT_EQ(t.RawToMass(150.0), -5.0);
  EXPECT_EQ(t.MassToRaw(-5.0), 150.0);
  expectRoundTrip(t, -kInf, "TOF2 quadratic, both sides of -dm");

  // The shift must be 0 for this comparison because the first-generation record has none.
  expectIdentical(tof2Quadratic(150.0, 4e5, 1e-3, 0.0, kGrid), tof1Quadratic(150.0, 4e5, 1e-3, kGrid), "TOF2 vs TOF1 quadratic");
  // c3 of the record takes no part.
  CalibrationTransformatorTOF2Quadratic const withC3(createCalibrationConstantsFunctionalTOF2(150.0, 4e5, 1e-3, 0.5, 5.0), physical(kGrid));
  expectIdentical(withC3, t, "c3 ignored");
  // Without c2 it is the linear model up to rounding.
  CalibrationTransformatorTOF2Quadratic const noC2 = tof2Quadratic(150.0, 4e5, 0.0, 5.0, kGrid);
  CalibrationTransformatorTOF2Linear const linear = tof2Linear(150.0, 4e5, 5.0, kGrid);
  // The quadratic and linear forms may round differently, so the forward values are compared
  // within a few ulps and the inverse within 1e-12, not bit for bit.
  for (double m : kMasses) EXPECT_DOUBLE_EQ(noC2.MassToRaw(m), linear.MassToRaw(m)) << m;
  for (double r : kRaws) EXPECT_NEAR(noC2.RawToMass(r), linear.RawToMass(r), 1e-12 * std::max(1.0, std::fabs(linear.RawToMass(r)))) << r;
}

TEST(TOF2Quadratic, MonotonicRanges) {
  CalibrationTransformatorTOF2Quadratic const rising = tof2Quadratic(150.0, 4e5, 1e-3, 2.0);
  EXPECT_EQ(rising.monotonicMassRange(-2.0), std::make_pair(-2.0, kInf));
  EXPECT_EQ(rising.monotonicMassRange(800.0), std::make_pair(-2.0, kInf));
  // An unbounded quadratic range stays infinite even without an error bound, unlike the cubic
  // model's usable range, which ends at the largest double.
  EXPECT_EQ(rising.usableMassRange(800.0, 0.0), std::make_pair(-2.0, kInf));

  // A1 = 1, c2 = -0.01, dm = 2: the flight time peaks at x = 50, mass 2498.
  CalibrationTransformatorTOF2Quadratic const peaked = tof2Quadratic(100.0, 1e12, -0.01, 2.0);
  auto const range = peaked.monotonicMassRange(100.0);
  EXPECT_EQ(range.first, -2.0);
  // The upper end may stop up to 0.1 short of the peak but must not pass it, since beyond the peak
  // two masses share one flight time.
  EXPECT_LE(range.second, 2498.0);
  EXPECT_GE(range.second, 2498.0 - 0.1);
  // Mass 3000 gives x = sqrt(3002), about 54.8, where the slope 1 - 0.02 x is about -0.1: the
  // starting mass already lies on the falling branch.
  EXPECT_EQ(messageOf<std::runtime_error>([&] { peaked.monotonicMassRange(3000.0); }), kNotIncreasing);
  EXPECT_EQ(messageOf<std::runtime_error>([&] { peaked.monotonicMassRange(-3.0); }), kNegativeMass);
  // The peak flight time is 100 + 50 - 0.01 * 2500 = 125. At 125.5 the discriminant is 1 - 0.04 *
  // 25.5 = -0.02, so no real root exists.
  EXPECT_EQ(messageOf<std::logic_error>([&] { peaked.RawToMass(125.5); }), kComplex);
}

TEST(TOF2Models, CompensatedAndPlainRecordsCompareOneWay) {
  // The other model's record compares itself with this one's: a plain record accepts a compensated
  // one of the same values, not the reverse.
  CalibrationTransformatorTOF2Quadratic const plain = tof2Quadratic(150.0, 4e5, 1e-3, 2.0);
  CalibrationTransformatorTOF2Quadratic const compensated(compensatedTOF2(150.0, 4e5, 1e-3, 0.0, 2.0), physical({}));
  EXPECT_TRUE(compensated.Equals(plain));
  EXPECT_FALSE(plain.Equals(compensated));
  // The compensation data takes no part in a conversion; Equals is what tells the two models
  // apart, not their results.
  expectIdentical(plain, compensated, "compensated records convert alike");

  CalibrationTransformatorTOF2Cubic const cubicPlain = tof2Cubic(150.0, 4e5, 1e-3, 1e-7, 2.0);
  CalibrationTransformatorTOF2Cubic const cubicCompensated(compensatedTOF2(150.0, 4e5, 1e-3, 1e-7, 2.0), physical({}));
  EXPECT_TRUE(cubicCompensated.Equals(cubicPlain));
  EXPECT_FALSE(cubicPlain.Equals(cubicCompensated));
  EXPECT_FALSE(cubicPlain.Equals(tof2Quadratic(150.0, 4e5, 1e-3, 2.0)));
  EXPECT_TRUE(cubicPlain.Equals(*qarn::calibration::clone<ICalibrationTransformator>(cubicPlain)));
}

TEST(TOF2Cubic, ForwardPolynomialAndOrigin) {
  CalibrationTransformatorTOF2Cubic const t = tof2Cubic(150.0, 4e5, 1e-3, 1e-7, 2.0, kGrid);
  EXPECT_EQ(t.MassToRaw(-2.0), 150.0);
  EXPECT_EQ(t.RawToMass(150.0), -2.0);
  double const x = std::sqrt(922.5 + 2.0);
  // Exact equality ties the model to this nested order of evaluation; summing the powers
  // separately could round to other bits.
  EXPECT_EQ(t.MassToRaw(922.5), ((1e-7 * x + 1e-3) * x + std::sqrt(2.5e6)) * x + 150.0);
  // Below -dm the same polynomial runs at negative x: no mirror image once c2 or c3 is not 0.
  double const xn = -std::sqrt(998.0);
  EXPECT_EQ(t.MassToRaw(-1000.0), ((1e-7 * xn + 1e-3) * xn + std::sqrt(2.5e6)) * xn + 150.0);

  CalibrationTransformatorTOF2Cubic const defaults;
  EXPECT_EQ(defaults.MassToRaw(100.0), 10.0);
  EXPECT_EQ(defaults.RawToMass(10.0), 100.0);
}

TEST(TOF2Cubic, WithoutC3TheInverseIsTheExactQuadraticOne) {
  CalibrationTransformatorTOF2Cubic const cubic = tof2Cubic(150.0, 4e5, 1e-3, 0.0, 2.0, kGrid);
  CalibrationTransformatorTOF2Quadratic const quadratic = tof2Quadratic(150.0, 4e5, 1e-3, 2.0, kGrid);
  expectRoundTrip(cubic, -2.0, "c3 = 0");
  for (double m : kMasses) {
    // Below -dm the forward directions part: the quadratic model mirrors its curve about the
    // origin, while the cubic one continues its polynomial to negative x.
    if (m < -2.0) continue;
    EXPECT_NEAR(cubic.MassToRaw(m), quadratic.MassToRaw(m), 1e-12 * quadratic.MassToRaw(m)) << m;
  }
  // With c3 = 0 the correction steps are skipped, so the inverse must match in every bit, also for
  // raw values below c0.
  for (double r : kRaws) EXPECT_EQ(bitsOf(cubic.RawToMass(r)), bitsOf(quadratic.RawToMass(r))) << r;
}

TEST(TOF2Cubic, CorrectedEstimateIsCloseButBelowC0ItIsTheMirroredQuadraticOne) {
  CalibrationTransformatorTOF2Cubic const cubic = tof2Cubic(150.0, 4e5, 1e-3, 1e-7, 2.0, kGrid);
  for (double m : {0.5, 100.0, 922.5, 3000.0, 2e4}) {
    EXPECT_NEAR(cubic.RawToMass(cubic.MassToRaw(m)), m, 1e-9 * m) << m;
  }
  // Below c0 the estimate is negative: no correction, the quadratic model's (mirrored) mass.
  CalibrationTransformatorTOF2Quadratic const quadratic = tof2Quadratic(150.0, 4e5, 1e-3, 2.0, kGrid);
  for (double r : {149.0, 100.0, 0.0, -5000.0}) EXPECT_EQ(bitsOf(cubic.RawToMass(r)), bitsOf(quadratic.RawToMass(r))) << r;
  double const m = -1000.0;
  // At mass -1000 the forward c2 term adds about +1 to the raw value, where the mirrored inverse
  // expects about -1. The gap of 2, divided by the slope of about 1581, moves the mass by roughly
  // 0.08.
  EXPECT_GT(std::fabs(cubic.RawToMass(cubic.MassToRaw(m)) - m), 1e-3) << "below -dm the inverse is not the forward's";
}

TEST(TOF2Cubic, ThreeFixedCorrectionStepsWithAFloorOf20ForThePrediction) {
  // c0 0, b 1, c2 0, c3 1e-3: at t = 5 the estimate is x0 = 5 and P(5) = 5.125 <= 20, so the
  // scale step divides by 20; then two Newton steps with the slope at x1.
  CalibrationTransformatorTOF2Cubic const t = tof2Cubic(0.0, 1e12, 0.0, 1e-3, 0.0);
  auto P = [](double x) { return ((1e-3 * x + 0.0) * x + 1.0) * x + 0.0; };
  // This gives x1 = 25 / 20 = 1.25, well below the estimate of 5, and the Newton steps then climb
  // to about 4.981 and 4.877, a mass of about 23.78.
  double const x1 = 5.0 * 5.0 / 20.0;
  double const slope = (3 * 1e-3 * x1 + 0.0) * x1 + 1.0;
  double const x2 = x1 - (P(x1) - 5.0) / slope;
  // The slope from x1 is used again instead of being taken at x2, so the second step is not a full
  // Newton step and the result depends on it.
  double const x3 = x2 - (P(x2) - 5.0) / slope;
  EXPECT_DOUBLE_EQ(t.RawToMass(5.0), x3 * x3);
  // Scaled against P(x0) instead, the result would be another one.
  double const y1 = 5.0 * 5.0 / P(5.0);
  double const ySlope = (3 * 1e-3 * y1) * y1 + 1.0;
  double const y2 = y1 - (P(y1) - 5.0) / ySlope;
  double const y3 = y2 - (P(y2) - 5.0) / ySlope;
  EXPECT_GT(std::fabs(y3 * y3 - x3 * x3), 1e-9);
}

TEST(TOF2Cubic, InverseFollowsItsStepsBitForBit) {
  // The inverse written out step by step, every polynomial value taken at the signed root of the
  // iterate's signed square; the model may skip that round trip only where it changes no bit.
  struct Constants {
    double c0, c1, c2, c3, dm;
  };
  auto reference = [](Constants const& k, double t) {
    double const a1 = 1e12 / k.c1;
    double const sigma = a1 < 0 ? -1.0 : 1.0;
    double const b = a1 >= 0 ? std::sqrt(a1) : -std::sqrt(-a1);
    auto signedSquare = [](double x) { return x < 0 ? -(x * x) : x * x; };
    auto signedRoot = [](double v) { return v < 0 ? -std::sqrt(-v) : std::sqrt(v); };
    auto P = [&](double x) {
      // Squaring and rooting can change x: the square overflows for x beyond about 1e154 and
      // underflows for tiny x. Those are the inputs where a skipped round trip could give
      // different bits.
      double const u = signedRoot(signedSquare(x));
      return ((k.c3 * u + k.c2) * u + b) * u + k.c0;
    };
    // Both branches amount to a1 + 4 |t - c0| c2, which is what mirrors the quadratic inverse
    // about c0. They are written with different operation orders, and these must stay as they are
    // for the bits to agree.
    double const D = t < k.c0 ? a1 - (t - k.c0) * 4 * k.c2 : a1 - 4 * (k.c0 - t) * k.c2;
    if (D < 0) return std::numeric_limits<double>::quiet_NaN();
    // sqrt(D) takes the sign of b before the two are added, so they cannot cancel. This form also
    // works for c2 = 0, where it reduces to (t - c0) / b.
    double x = (k.c0 - t) / (-0.5 * (sigma * std::sqrt(D) + b));
    // Only a positive estimate is corrected; at or below c0 the quadratic result stands.
    if (x > 0 && !(k.c3 == 0)) {
      double const p0 = P(x);
      double const x1 = x * t / (p0 > 20.0 ? p0 : 20.0);
      double const e = (3 * k.c3 * x1 + 2 * k.c2) * x1 + b;
      double const x2 = x1 - (P(x1) - t) / e;
      x = x2 - (P(x2) - t) / e;
    }
    return signedSquare(x) - k.dm;
  };
  std::vector<Constants> const sets{{150.0, 4e5, 1e-3, 1e-7, 2.0}, {0.0, 1e12, 0.0, 1e-3, 0.0}, {150.0, 4e5, 1e-3, 1e-2, -1.0},
                                    {-20.0, 3e5, 2e-4, -3e-8, 0.5}};
  std::mt19937_64 rng(11);
  std::uniform_real_distribution<double> exponent(-320.0, 308.0);
  for (Constants const& k : sets) {
    CalibrationTransformatorTOF2Cubic const t = tof2Cubic(k.c0, k.c1, k.c2, k.c3, k.dm);
    for (int i = 0; i < 100000; ++i) {
      // Magnitudes run from subnormal to near the largest double, with alternating signs. Adding
      // c0 to every third value puts many raws at or very near c0, where the estimate is close to
      // 0.
      double const raw = (i % 2 == 0 ? 1.0 : -1.0) * std::pow(10.0, exponent(rng)) + (i % 3 == 0 ? k.c0 : 0.0);
      double const expected = reference(k, raw);
      if (std::isnan(expected)) continue;  // no real solution: the model throws
      // ASSERT ends the test at the first mismatch, which avoids up to 400000 failure messages.
      ASSERT_EQ(bitsOf(t.RawToMass(raw)), bitsOf(expected)) << "raw " << raw << " c3 " << k.c3;
    }
  }
}

TEST(TOF2Cubic, NegativeC2LimitsTheRawValuesInEveryForm) {
  // A1 = 1, c2 = -0.01: raw values farther than 25 from c0 = 0 have no mass; mass to raw never fails.
  CalibrationTransformatorTOF2Cubic const t = tof2Cubic(0.0, 1e12, -0.01, 1e-6, 0.0);
  // The discriminant is 1 - 0.04 |raw|, which reaches 0 at 25 on either side of c0 and is -0.02 at
  // 25.5.
  EXPECT_EQ(messageOf<std::logic_error>([&] { t.RawToMass(25.5); }), kComplex);
  EXPECT_EQ(messageOf<std::logic_error>([&] { t.RawToMass(-25.5); }), kComplex);
  for (double m : {-1e9, 1e9}) EXPECT_TRUE(std::isfinite(t.MassToRaw(m))) << m;

  std::vector<double> raws(150, 10.0);
  raws[75] = 30.0;
  int const previous = omp_get_max_threads();
  omp_set_num_threads(4);
  std::vector<double> out;
  // An exception must not leave an OpenMP parallel region, so with 150 values on four threads the
  // caller gets a general runtime_error instead of the scalar conversion's logic_error.
  EXPECT_EQ(messageOf<std::runtime_error>([&] { t.RawToMass(raws, out); }),
            "Transformation failed, most likely due to bad calibration constants.");
  // The thread count outlives this test, so it is put back before anything else runs.
  omp_set_num_threads(previous);
  raws.resize(60);
  // Shrinking to 60 values cut off the bad one at index 75, so a new one is needed. At this size
  // the scalar conversion's own exception reaches the caller.
  raws[30] = 30.0;
  EXPECT_EQ(messageOf<std::logic_error>([&] { t.RawToMass(raws, out); }), kComplex);
}
