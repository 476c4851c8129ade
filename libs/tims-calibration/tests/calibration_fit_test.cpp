#include <tims-calibration/mobility_calibration.hpp>
#include <tims-calibration/transformators.hpp>

#include "test_support.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>
#include <typeinfo>
#include <vector>

namespace qarn::calibration::tims {
namespace {

using test::FakeTransformator;
using test::thrownMessage;
using V = std::vector<double>;

/// Exact 1/K0 values of calibrants at `voltages` under K0 = c0 + c1 / x.
V exactValues(double c0, double c1, V const& voltages) {
  V k;
  for (double v : voltages) k.push_back(1.0 / (c0 + c1 / v));
  return k;
}

double modelK0(V const& c, double x) { return c[0] + c[1] / x; }

TEST(VoltageFit, RecoversNoiseFreeCalibrants) {
  struct Case {
    double c0;
    double c1;
    V voltages;
  };
  Case const cases[] = {
      {0.2, 300, {100, 150, 200}},
      {0.05, 300, {60, 90, 130, 170, 230}},
      {-0.5, 300, {100, 150, 200}},
      {1.1, 45, {20, 35}},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.c0);
    auto const [c0, c1] = calibrateVoltageBasedLinear(exactValues(c.c0, c.c1, c.voltages), c.voltages);
    EXPECT_NEAR(c0, c.c0, 1e-9);
    EXPECT_NEAR(c1, c.c1, 1e-9 * c.c1);
  }
}

TEST(VoltageFit, BoundariesFollowTheirFormulasInBothBranches) {
  struct Case {
    char const* what;
    double c0;
    double c1;
    V voltages;
    bool tenthBranch;  // c0 below a tenth of the smallest calibrant K0
  };
  Case const cases[] = {
      {"c0 between Kmin / 10 and Kmin", 0.2, 300, {100, 150, 200}, false},
      {"c0 below Kmin / 10", 0.05, 300, {100, 150, 200}, true},
      {"negative c0", -0.5, 300, {100, 150, 200}, true},
      {"c0 just below Kmin", 1.5, 3, {50, 100, 200}, false},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.what);
    V const exact = exactValues(c.c0, c.c1, c.voltages);
    V const r = calibrateVoltageBasedLinearWithBoundaries(exact, c.voltages);
    ASSERT_EQ(r.size(), 4u);
    double const kMax = 1 / *std::min_element(exact.begin(), exact.end());
    double const kMin = 1 / *std::max_element(exact.begin(), exact.end());
    EXPECT_EQ(c.c0 < kMin / 10, c.tenthBranch);
    EXPECT_NEAR(r[0], c.c0, 1e-9);
    // The model reaches ten times the largest calibrant K0 at vmin ...
    EXPECT_NEAR(modelK0(r, r[2]), 10 * kMax, 1e-9 * kMax);
    // ... and a tenth of the smallest, or halfway between c0 and it, at vmax.
    double const atVmax = c.tenthBranch ? kMin / 10 : (kMin + r[0]) / 2;
    EXPECT_NEAR(modelK0(r, r[3]), atVmax, 1e-9 * kMin);
    EXPECT_LT(r[2], r[3]);
    // setCoefficients takes them as they are.
    auto const t = makeLvrTransformatorDummyRamp(r, false);
    EXPECT_EQ(t->getCoefficients(), r);
  }
}

TEST(VoltageFit, ErrorsInCheckOrder) {
  struct Case {
    char const* what;
    V exact;
    V voltages;
    char const* message;
    bool weird;  // WeirdInputData rather than std::invalid_argument
  };
  Case const cases[] = {
      {"one calibrant", {1.0}, {100}, "exact_one_over_k0_values must have at least 2 values", false},
      {"one calibrant, no voltage", {1.0}, {}, "exact_one_over_k0_values must have at least 2 values", false},
      {"one voltage", {1.0, 0.8}, {100}, "measured_peak_voltages must have at least 2 values", false},
      {"sizes",
       {1.0, 0.8},
       {100, 150, 200},
       "exact_one_over_k0_values and measured_peak_voltages must have the same size",
       false},
      {"negative voltage before bad reference", {-1.0, 0.8}, {100, -150}, "voltages must be positive", false},
      {"zero reference", {0.0, 0.8}, {100, 150}, "All reference values must be positive.", false},
      {"negative reference", {1.0, -0.8}, {100, 150}, "All reference values must be positive.", false},
      // K0 grows with the voltage: the slope in 1/V is negative.
      {"falling c1", exactValues(3.0, -100, {100, 150, 200}), {100, 150, 200}, "Fit resulted in c1 <= 0.0.", true},
      // All calibrants at one voltage: the fitter finds its equations singular and leaves c1 at 0.
      {"one voltage for all", {1.0, 0.8, 0.9}, {150, 150, 150}, "Fit resulted in c1 <= 0.0.", true},
      // K0 1.0, 0.5, 1.2 at 1/V 0.001, 0.002, 0.003: the line meets x = 0 at 0.7, above the smallest K0.
      {"c0 above the smallest K0",
       {1.0, 2.0, 1 / 1.2},
       {1000, 500, 1000.0 / 3},
       "The calibrant K0 values are outside the image of the fit function.",
       true},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.what);
    auto const call = [&] { calibrateVoltageBasedLinearWithBoundaries(c.exact, c.voltages); };
    if (c.weird) {
      EXPECT_EQ(thrownMessage<WeirdInputData>(call), c.message);
    } else {
      EXPECT_EQ(thrownMessage<std::invalid_argument>(call), c.message);
    }
  }
}

TEST(VoltageFit, NonFiniteFitsAreRefused) {
  // A voltage of 0 passes the sign check but gives an infinite abscissa; NaN inputs pass both
  // checks. The fitter then returns NaN coefficients as a success, which must not reach the caller.
  double const nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    V exact;
    V voltages;
  };
  Case const cases[] = {
      {{1.0, 0.8, 0.6}, {0, 150, 200}},
      {{1.0, 0.8, 0.6}, {nan, 150, 200}},
      {{1.0, nan, 0.6}, {100, 150, 200}},
      {{1.0, 0.8, 0.6}, {1e-300, 150, 200}},
  };
  for (auto const& c : cases) {
    EXPECT_EQ(thrownMessage<WeirdInputData>([&] { calibrateVoltageBasedLinear(c.exact, c.voltages); }),
              "Fit fails for the given data, the coefficients are not finite.");
  }
}

TEST(ScanNumberFit, FitsOnTheRampOfEitherModeAndReproducesTheCalibrants) {
  V const scans{20, 35, 50, 65, 80};
  for (bool negative : {false, true}) {
    SCOPED_TRACE(negative);
    LinearVoltageRamp const ramp = makeDummyLinearVoltageRampForPolarity(negative);
    double const tt = 1.5;
    // Magnitudes 240 - 2 (s - tt) on either ramp.
    V magnitudes;
    for (double s : scans) magnitudes.push_back(240 - 2 * (s - tt));
    V const exact = exactValues(0.2, 300, magnitudes);

    auto const t = calibrateVoltageBasedLinear(ramp, tt, exact, scans);
    EXPECT_EQ(t->getStrategy(), 2);
    EXPECT_EQ(t->getVoltageRamp(), ramp);
    EXPECT_EQ(t->getTransitTime(), tt);
    V const coefficients = t->getCoefficients();
    EXPECT_EQ(coefficients, calibrateVoltageBasedLinearWithBoundaries(exact, magnitudes));
    EXPECT_NEAR(coefficients[0], 0.2, 1e-9);
    EXPECT_NEAR(coefficients[1], 300, 1e-7);
    for (std::size_t i = 0; i < scans.size(); ++i) {
      EXPECT_NEAR(t->scanNumberToOneOverK0(scans[i]), exact[i], 1e-12);
      EXPECT_NEAR(t->oneOverK0ToScanNumber(exact[i]), scans[i], 1e-8);
    }

    // From an old transformation: its ramp and transit time, not its coefficients.
    auto const old = makeLvrTransformatorLinear(ramp, tt, 0.9, 10, 1, 5);
    auto const refit = calibrateVoltageBasedLinear(static_cast<ITransformator const&>(*old), exact, scans);
    EXPECT_TRUE(*refit == *t);
  }
}

TEST(ScanNumberFit, ErrorsPassThrough) {
  LinearVoltageRamp const ramp = makeDummyLinearVoltageRampForPolarity(false);
  // Scans beyond the end of the ramp give negative magnitudes.
  EXPECT_EQ(thrownMessage<std::invalid_argument>([&] {
              calibrateVoltageBasedLinear(ramp, 0, {1.0, 0.9}, {10, 130});
            }),
            "voltages must be positive");
  EXPECT_EQ(thrownMessage<std::invalid_argument>([&] { calibrateVoltageBasedLinear(ramp, 0, {1.0}, {10}); }),
            "exact_one_over_k0_values must have at least 2 values");
  EXPECT_EQ(thrownMessage<WeirdInputData>([&] {
              calibrateVoltageBasedLinear(ramp, 0, {1.0, 0.9, 0.8}, {10, 10, 10});
            }),
            "Fit resulted in c1 <= 0.0.");
  FakeTransformator const notARamp(2);
  EXPECT_THROW(calibrateVoltageBasedLinear(notARamp, {1.0, 0.9}, {10, 20}), std::bad_cast);
  auto const s1 = makeScanNumberLinearTransformator(1.6, -0.01);
  EXPECT_THROW(calibrateVoltageBasedLinear(*s1, {1.0, 0.9}, {10, 20}), std::bad_cast);
}

}  // namespace
}  // namespace qarn::calibration::tims
