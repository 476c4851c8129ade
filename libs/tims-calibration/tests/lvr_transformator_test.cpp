/*
 * Checks the conversions between scan number, voltage and 1/K0 for the ramp-based model and for
 * the plain linear one. The ramp-based path goes from scan to voltage through the ramp and the
 * transit time, then from voltage magnitude to 1/K0 through a calibrated curve that continues as
 * its tangents outside vmin to vmax. The expected values come from the small reference functions
 * below, not from the code under test. The remaining tests cover the vector forms, the integer
 * scan range, the refusal of bad coefficients, the setters and the text form.
 */
#include <tims-calibration/transformators.hpp>

#include "test_support.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <stdexcept>
#include <vector>

namespace qarn::calibration::tims {
namespace {

using test::thrownMessage;

// K0 = c0 + c1 / x on the voltage magnitude x, calibrated between vmin and vmax.
constexpr double c0 = 0.2;
constexpr double c1 = 300.0;
constexpr double vmin = 100.0;
constexpr double vmax = 2000.0;

// Equal to x / (c0 x + c1), which rises with x for positive c1 as long as c0 x + c1 stays above 0.
// With these constants model(100) = 1 / 3.2 = 0.3125.
double model(double x) { return 1.0 / (c0 + c1 / x); }
// The derivative of model. At vmin it is 300 / 320^2, about 0.00293, and at vmax 300 / 700^2,
// about 0.00061.
double modelSlope(double x) { return c1 / ((c0 * x + c1) * (c0 * x + c1)); }
/// The expected 1/K0 of the continued model, written from its definition.
double continued(double x) {
  // Below vmin the tangent replaces the curve, so magnitudes of zero or less, where c1 / x has its
  // pole, still get a finite value and the whole function stays invertible.
  if (x <= vmin) return model(vmin) + modelSlope(vmin) * (x - vmin);
  if (x >= vmax) return model(vmax) + modelSlope(vmax) * (x - vmax);
  return model(x);
}

// The sign of the ramp and the scan offset are varied together, because both enter the step from
// scan to voltage.
struct Mode {
  bool negative;
  double transitTime;
};

// On the dummy ramps V(s) = +-(240 - 2 s): magnitude 2000 at s = -880, 100 at s = 70 (plus the
// transit time), so these scans cover both continuations and the calibrated range.
std::vector<double> const kScans{-2000, -880, -879.5, -300, 0, 33.3, 69.75, 70, 70.25, 100, 500};

TEST(LvrTransformator, ConvertsBetweenScanVoltageAndOneOverK0InBothModes) {
  for (Mode const m : {Mode{false, 0.0}, Mode{true, 0.0}, Mode{false, 2.5}, Mode{true, -7.25}}) {
    SCOPED_TRACE(testing::Message() << "negative " << m.negative << " tt " << m.transitTime);
    LinearVoltageRamp const ramp = makeDummyLinearVoltageRampForPolarity(m.negative);
    auto t = makeLvrTransformatorLinear(ramp, m.transitTime, c0, c1, vmin, vmax);
    // Voltages carry the sign of the mode while the model works on magnitudes, so multiplying by p
    // converts either way.
    double const p = m.negative ? -1.0 : 1.0;
    for (double s0 : kScans) {
      // Shifting the scan by the transit time cancels it out, so each s0 has the same voltage in
      // all modes apart from the sign. With 2.5 and s0 = 70, scan 72.5 gives 240 - 2 * 70 = 100.
      double const s = s0 + m.transitTime;
      SCOPED_TRACE(s);
      double const v = t->scanNumberToVoltage(s);
      EXPECT_DOUBLE_EQ(v, p * (240.0 - 2.0 * s0));
      EXPECT_DOUBLE_EQ(t->voltageToScanNumber(v), s);

      double const k = t->scanNumberToOneOverK0(s);
      EXPECT_NEAR(k, continued(p * v), 1e-14);
      EXPECT_DOUBLE_EQ(t->voltageToOneOverK0(v), k);
      // The tolerance scales with the result, and the added 1 keeps it above zero at scan 0, where
      // a purely relative bound would demand an exact match.
      EXPECT_NEAR(t->oneOverK0ToScanNumber(k), s, 1e-9 * (1 + std::fabs(s)));
      EXPECT_NEAR(t->oneOverK0ToVoltage(k), v, 1e-9 * (1 + std::fabs(v)));
    }
  }
}

TEST(LvrTransformator, RangeEndsUseTheTangentLines) {
  for (bool negative : {false, true}) {
    auto t = makeLvrTransformatorDummyRamp({c0, c1, vmin, vmax}, negative);
    double const p = negative ? -1.0 : 1.0;
    // Exactly at vmin and vmax the value is the model's own, and the continuation joins smoothly.
    EXPECT_DOUBLE_EQ(t->voltageToOneOverK0(p * vmin), model(vmin));
    EXPECT_DOUBLE_EQ(t->voltageToOneOverK0(p * vmax), model(vmax));
    EXPECT_DOUBLE_EQ(t->oneOverK0ToVoltage(model(vmin)), p * vmin);
    EXPECT_DOUBLE_EQ(t->oneOverK0ToVoltage(model(vmax)), p * vmax);
    // The two samples lie on different sides of the joint, one on the tangent and one on the
    // curve. Their difference quotient matches the model's slope only if both pieces meet there
    // without a jump or a kink.
    for (double end : {vmin, vmax}) {
      double const h = 1e-6 * end;
      double const left = t->voltageToOneOverK0(p * (end - h));
      double const right = t->voltageToOneOverK0(p * (end + h));
      EXPECT_NEAR((right - left) / (2 * h), modelSlope(end), 1e-6 * modelSlope(end));
    }
    // Far outside, the values lie on the lines, also where the line falls below zero.
    EXPECT_DOUBLE_EQ(t->voltageToOneOverK0(p * 1e5), model(vmax) + modelSlope(vmax) * (1e5 - vmax));
    // A magnitude of -200 is 300 below vmin, so the line gives 0.3125 - 300 * 0.0029297, about
    // -0.566. The inverse has to accept such a negative 1/K0 and return a voltage of the opposite
    // sign to the mode.
    double const belowZero = model(vmin) - 3 * vmin * modelSlope(vmin);
    EXPECT_DOUBLE_EQ(t->voltageToOneOverK0(p * -2 * vmin), belowZero);
    EXPECT_NEAR(t->oneOverK0ToVoltage(belowZero), p * -2 * vmin, 1e-9);
  }
}

// NaN compares false with both range ends, so neither end's test catches it. It has to come out as
// NaN in both directions instead of throwing or turning into a range end.
TEST(LvrTransformator, NanVoltageFallsThroughToTheModel) {
  auto t = makeLvrTransformatorDummyRamp({c0, c1, vmin, vmax}, false);
  EXPECT_TRUE(std::isnan(t->voltageToOneOverK0(std::numeric_limits<double>::quiet_NaN())));
  EXPECT_TRUE(std::isnan(t->oneOverK0ToVoltage(std::numeric_limits<double>::quiet_NaN())));
}

TEST(Transformators, VectorFormsMatchTheScalarFormsAndCheckTheirRange) {
  auto lvr = makeLvrTransformatorLinear(makeDummyLinearVoltageRampForPolarity(true), 1.5, c0, c1, vmin, vmax);
  auto linear = makeScanNumberLinearTransformator(1.6, -0.01);
  // Both strategies run through the common interface, so the half-open range and its check are
  // part of the ITransformator contract and not of one implementation.
  for (ITransformator const* t :
       {static_cast<ITransformator const*>(lvr.get()), static_cast<ITransformator const*>(linear.get())}) {
    SCOPED_TRACE(t->toString());
    std::vector<double> k;
    std::vector<double> v;
    t->scanNumberToOneOverK0(k, -3, 120);
    t->scanNumberToVoltage(v, -3, 120);
    ASSERT_EQ(k.size(), 123u);
    ASSERT_EQ(v.size(), 123u);
    // Entry i belongs to scan begin + i, here i - 3. The comparison is exact, so a faster vector
    // loop must still round just as the scalar form does.
    for (int i = 0; i < 123; ++i) {
      EXPECT_EQ(k[i], t->scanNumberToOneOverK0(i - 3.0));
      EXPECT_EQ(v[i], t->scanNumberToVoltage(i - 3.0));
    }

    // The vectors still hold 123 values here, so an empty range must clear the old content and not
    // leave or extend it.
    t->scanNumberToOneOverK0(k, 7, 7);
    EXPECT_TRUE(k.empty());
    t->scanNumberToVoltage(v, 7, 7);
    EXPECT_TRUE(v.empty());

    // The range has to be checked before the output is touched: after the exception the caller's
    // vector is unchanged.
    std::vector<double> kept{1.0, 2.0};
    EXPECT_EQ(thrownMessage<std::invalid_argument>([&] { t->scanNumberToOneOverK0(kept, 5, 3); }),
              "end must be >= begin.");
    EXPECT_EQ(thrownMessage<std::invalid_argument>([&] { t->scanNumberToVoltage(kept, 5, 3); }),
              "end must be >= begin.");
    EXPECT_EQ(kept, (std::vector<double>{1.0, 2.0}));
  }
}

// The first scan is the ramp start plus the transit time rounded down, the last is the ramp end
// plus the transit time rounded up. A ramp of 0 to 100 shifted by 2.5 gives floor(2.5) = 2 and
// ceil(102.5) = 103; shifted by -2.5 it gives -3 and 98.
TEST(LvrTransformator, SignificantScanNumberRange) {
  struct Case {
    int ndelay;
    int ncycles;
    double transitTime;
    std::int32_t first;
    std::int32_t last;
  };
  int const maxInt = std::numeric_limits<std::int32_t>::max();
  int const minInt = std::numeric_limits<std::int32_t>::min();
  Case const cases[] = {
      {0, 100, 2.5, 2, 103},
      {0, 100, 0.0, 0, 100},
      {0, 100, -2.5, -3, 98},
      {20, 400, 0.25, 20, 421},
      // Beyond the int32 range the bounds stay at its ends.
      {maxInt - 10, 100, 0.0, maxInt - 10, maxInt},
      {0, 100, 1e300, maxInt, maxInt},
      {0, 100, -std::numeric_limits<double>::infinity(), minInt, minInt},
  };
  for (auto const& c : cases) {
    auto t = makeLvrTransformatorLinear(LinearVoltageRamp(c.ndelay, c.ncycles, 240.0, 40.0), c.transitTime, c0, c1,
                                        vmin, vmax);
    EXPECT_EQ(t->getSignificantScanNumberRange(), std::make_pair(c.first, c.last)) << c.ndelay << " " << c.transitTime;
  }
  // Infinite transit times can be clamped to an end of the int32 range, but NaN has no nearest
  // integer. Construction accepts it, and the error appears only when the range is asked for.
  auto nan = makeLvrTransformatorLinear(LinearVoltageRamp(0, 100, 240.0, 40.0),
                                        std::numeric_limits<double>::quiet_NaN(), c0, c1, vmin, vmax);
  EXPECT_EQ(thrownMessage<std::domain_error>([&] { nan->getSignificantScanNumberRange(); }),
            "Significant scan-number range undefined: the transit time is NaN.");
}

TEST(LvrTransformator, SetCoefficientsChecksInOrderAndKeepsTheObjectOnFailure) {
  struct Case {
    std::vector<double> coefficients;
    char const* message;
  };
  double const nan = std::numeric_limits<double>::quiet_NaN();
  // Later checks are broken too in several rows, which fixes the order. A NaN vmin passes the
  // positivity check and is caught by the comparison with vmax. With c0 = -1 and c1 = 10 the
  // denominator c0 x + c1 reaches 0 at x = 10, so a vmax of 10 or more is too large.
  Case const cases[] = {
      {{0.2, 300, 100}, "Only polynomials of degree 1 supported currently."},
      {{0.2, 300, 100, 2000, 1}, "Only polynomials of degree 1 supported currently."},
      {{}, "Only polynomials of degree 1 supported currently."},
      {{0.2, 0, 2000, 100}, "c1, vmin and vmax must be strictly positive."},
      {{0.2, 300, -1, 2000}, "c1, vmin and vmax must be strictly positive."},
      {{-1, 300, 100, 0}, "c1, vmin and vmax must be strictly positive."},
      {{0.2, 300, 5, 5}, "vmax must be larger than vmin."},
      {{-1, 10, 20, 10}, "vmax must be larger than vmin."},
      {{0.2, 300, nan, 2000}, "vmax must be larger than vmin."},
      {{-1, 10, 1, 10}, "vmax is too large."},
      {{-1, 10, 11, 12}, "vmax is too large."},
      // (c0 x + c1)^2 overflows at both ends, so both slopes come out as 0.
      {{1e200, 1e-300, 1e10, 1e11}, "Slopes at vmin and vmax must be strictly positive."},
      // Both slopes are positive but their product underflows to 0.
      {{1.0, 1e-300, 1, 2}, "slopes must be non-zero and have same sign."},
  };
  for (bool negative : {false, true}) {
    auto t = makeLvrTransformatorDummyRamp({c0, c1, vmin, vmax}, negative);
    std::vector<double> expected;
    // Scans -1000 to 199 run from magnitude 2240 down to -158, so this snapshot covers both
    // tangents and the curve. Comparing it after each failure also reveals derived values that
    // changed although the coefficients did not.
    t->scanNumberToOneOverK0(expected, -1000, 200);
    for (auto const& c : cases) {
      SCOPED_TRACE(c.message);
      EXPECT_EQ(thrownMessage<std::invalid_argument>([&] { t->setCoefficients(c.coefficients); }), c.message);
      EXPECT_EQ(t->getCoefficients(), (std::vector<double>{c0, c1, vmin, vmax}));
      std::vector<double> now;
      t->scanNumberToOneOverK0(now, -1000, 200);
      EXPECT_EQ(now, expected);
      // Creating an object applies the same checks with the same messages as changing one.
      EXPECT_EQ(thrownMessage<std::invalid_argument>(
                    [&] { makeLvrTransformator(LinearVoltageRamp(0, 100, 240, 40), 0, c.coefficients); }),
                c.message);
    }
  }
  // Just before the pole, and with a NaN c0 (never compared below 0, so accepted as it stands).
  auto t = makeLvrTransformatorDummyRamp({-1, 10, 1, 9.999}, false);
  // A successful change must also renew what is derived from the coefficients, in both directions:
  // magnitude 100 now lies inside 50 to 500 and gives 1 / (0.5 + 100 / 100) = 1 / 1.5.
  t->setCoefficients({0.5, 100, 50, 500});
  EXPECT_EQ(t->getCoefficients(), (std::vector<double>{0.5, 100, 50, 500}));
  EXPECT_DOUBLE_EQ(t->voltageToOneOverK0(100), 1 / (0.5 + 1.0));
  EXPECT_DOUBLE_EQ(t->oneOverK0ToVoltage(1 / 1.5), 100);
  t->setCoefficients({nan, 100, 50, 500});
  EXPECT_TRUE(std::isnan(t->voltageToOneOverK0(100)));
}

TEST(LvrTransformator, AccessorsAndSetters) {
  auto t = makeLvrTransformatorLinear(LinearVoltageRamp(5, 400, -180, -20), 3.25, c0, c1, vmin, vmax);
  EXPECT_EQ(t->getStrategy(), 2);
  EXPECT_EQ(t->getPolynomialDegree(), 1);
  EXPECT_EQ(t->getVoltageRamp(), LinearVoltageRamp(5, 400, -180, -20));
  EXPECT_EQ(t->getTransitTime(), 3.25);
  EXPECT_EQ(t->getCoefficients(), (std::vector<double>{c0, c1, vmin, vmax}));

  // A new ramp of the other polarity changes the sign of the voltages; the coefficients stay.
  t->setVoltageRamp(LinearVoltageRamp(5, 400, 180, 20));
  // Without the transit time scan 5 is exactly the ramp's ndelay, so its voltage is the start
  // value 180; with 3.25 that voltage would belong to scan 8.25.
  t->setTransitTime(0);
  EXPECT_EQ(t->getCoefficients(), (std::vector<double>{c0, c1, vmin, vmax}));
  EXPECT_DOUBLE_EQ(t->scanNumberToVoltage(5), 180.0);
  EXPECT_DOUBLE_EQ(t->scanNumberToOneOverK0(5), model(180.0));
  EXPECT_DOUBLE_EQ(t->oneOverK0ToVoltage(model(180.0)), 180.0);
}

// 1/K0 at scan 10 is 4 - 0.25 * 10 = 1.5, and the voltage is 42 * 1.5 = 63. These numbers have
// exact binary forms, which is why plain equality works here.
TEST(ScanNumberLinearTransformator, IsLinearInTheScanNumberWithFortyTwoVoltsPerUnit) {
  auto t = makeScanNumberLinearTransformator(4.0, -0.25);
  EXPECT_EQ(t->getStrategy(), 1);
  EXPECT_EQ(t->scanNumberToOneOverK0(10), 1.5);
  EXPECT_EQ(t->scanNumberToVoltage(10), 63.0);
  EXPECT_EQ(t->oneOverK0ToScanNumber(1.5), 10);
  EXPECT_EQ(t->voltageToScanNumber(63.0), 10);
  EXPECT_EQ(t->voltageToOneOverK0(63.0), 1.5);
  EXPECT_EQ(t->oneOverK0ToVoltage(1.5), 63.0);
  EXPECT_EQ(t->scanNumberToOneOverK0(-4), 5.0);
  EXPECT_EQ(t->toString(), "[ ScanNumberLinearTransformator ]");
}

TEST(Transformators, TextFormOfTheRampModel) {
  auto pos = makeLvrTransformatorLinear(makeDummyLinearVoltageRampForPolarity(false), 2.5, c0, c1, vmin, vmax);
  EXPECT_EQ(pos->toString(),
            "[ ILinearVoltageRampBasedTransformator: transit time = 2.5 TOF scans\n"
            "  [ LinearVoltageRamp: ndelay = 0, ncycles = 100, voltage = 240 ... 40 (pol=+) ]\n"
            "  [ coeffs = 0.2, 300, 100, 2000 ] ]");
  // A negative c0 is allowed while vmax stays below the pole at -c1 / c0, here near 1e8 against a
  // vmax of 1e7. The digits show that coefficients are printed with six significant digits.
  auto neg = makeLvrTransformatorDummyRamp({-0.0123456789, 1234567, 0.5, 1e7}, true);
  EXPECT_EQ(neg->toString(),
            "[ ILinearVoltageRampBasedTransformator: transit time = 0 TOF scans\n"
            "  [ LinearVoltageRamp: ndelay = 0, ncycles = 100, voltage = -240 ... -40 (pol=-) ]\n"
            "  [ coeffs = -0.0123457, 1.23457e+06, 0.5, 1e+07 ] ]");
}

}  // namespace
}  // namespace qarn::calibration::tims
