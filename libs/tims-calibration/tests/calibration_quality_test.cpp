/*
 * Checks the figures that rate a calibration: the relative 1/K0 error, its bias-corrected standard
 * deviation and a score against a tolerance. Expected values come from closed formulas, with
 * measured data made by applying known relative errors to reference values. The scan-number
 * overloads are checked against the 1/K0 ones by sending scans through the ramp model of
 * rampModel() first.
 */
#include <tims-calibration/calibration_quality.hpp>
#include <tims-calibration/transformators.hpp>

#include "test_support.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>
#include <vector>

namespace qarn::calibration::tims {
namespace {

using test::thrownMessage;
using V = std::vector<double>;

std::unique_ptr<ILinearVoltageRampBasedTransformator> rampModel() {
  return makeLvrTransformatorDummyRamp({0.2, 300, 100, 2000}, false);
}

/// Measured values with the given relative errors against `reference`.
V withErrors(V const& reference, V const& errors) {
  V m;
  for (std::size_t i = 0; i < reference.size(); ++i) m.push_back(reference[i] * (1 + errors[i]));
  return m;
}

TEST(StdDev, BiasCorrectedOverTheDegreesOfFreedom) {
  auto const t = rampModel();
  EXPECT_FALSE(calcStdDevOok0(*t, {}, {}).has_value());
  // Two points leave n - 2 = 0 degrees of freedom, so the result is empty, not zero.
  EXPECT_FALSE(calcStdDevOok0(*t, {0.9, 1.1}, {0.95, 1.0}).has_value());

  V const ref3{0.8, 1.0, 1.2};
  auto const three = calcStdDevOok0(*t, ref3, withErrors(ref3, {0.01, -0.01, 0}));
  ASSERT_TRUE(three.has_value());
  // The general form is sqrt(sum / (n - 2)) * Gamma((n - 1) / 2) * sqrt((n - 1) / 2) / Gamma(n /
  // 2). For n = 3 the squared errors add up to 0.0001 + 0.0001 = 0.0002 over one degree of
  // freedom.
  EXPECT_NEAR(*three, std::sqrt(0.0002) * std::tgamma(1.0) * 1.0 / std::tgamma(1.5), 1e-15);

  // n = 6, four degrees of freedom: sqrt(sum / 4) * Gamma(2.5) sqrt(2.5) / Gamma(3).
  V const ref6{0.6, 0.7, 0.8, 0.9, 1.0, 1.1};
  V const e6{0.002, -0.001, 0.003, 0, -0.004, 0.001};
  double sum = 0;
  for (double e : e6) sum += e * e;
  auto const six = calcStdDevOok0(*t, ref6, withErrors(ref6, e6));
  ASSERT_TRUE(six.has_value());
  EXPECT_NEAR(*six, std::sqrt(sum / 4) * std::tgamma(2.5) * std::sqrt(2.5) / std::tgamma(3.0), 1e-14);
}

TEST(StdDev, ErrorsInCheckOrder) {
  auto const t = rampModel();
  auto const s1 = makeScanNumberLinearTransformator(1.6, -0.01);
  // The sizes differ and the strategy is unsupported as well; the size message shows which check
  // comes first.
  EXPECT_EQ(thrownMessage<std::invalid_argument>([&] {
              calcStdDevOok0(*s1, {1, 1, 1}, {1, 1});
            }),
            "Vector sizes don't match.");
  EXPECT_EQ(thrownMessage<std::runtime_error>([&] {
              calcStdDevOok0(*s1, {1, 1, 1}, {1, 1, 1});
            }),
            "Unsupported transformator strategy.");
  EXPECT_EQ(thrownMessage<std::invalid_argument>([&] {
              calcStdDevOok0(*t, {1, 0, 1}, {1, 1, 1});
            }),
            "Reference 1/K0 must be strictly positive.");
  // Without degrees of freedom no reference is looked at.
  EXPECT_FALSE(calcStdDevOok0(*t, {-1, 0}, {1, 1}).has_value());
}

TEST(StdDev, GammaOverflowIsReportedFrom344Points) {
  auto const t = rampModel();
  // The correction needs Gamma(n / 2). Gamma(171.5), for 343 points, still fits a double, but
  // Gamma(172), for 344, does not.
  for (std::size_t n : {343u, 344u, 345u, 1000u}) {
    SCOPED_TRACE(n);
    V const ref(n, 1.0);
    V measured(n, 1.0);
    // One deviating point keeps the sum of squares above zero, so the result can be tested for
    // being positive.
    measured[0] = 1.01;
    if (n < 344) {
      auto const s = calcStdDevOok0(*t, ref, measured);
      ASSERT_TRUE(s.has_value());
      EXPECT_TRUE(std::isfinite(*s));
      EXPECT_GT(*s, 0);
    } else {
      EXPECT_THROW(calcStdDevOok0(*t, ref, measured), std::overflow_error);
    }
  }
}

TEST(StdDev, FromScanNumbersThroughTheTransformation) {
  auto const t = rampModel();
  V const scans{10, 30, 50, 70, 90};
  V measured;
  for (double s : scans) measured.push_back(t->scanNumberToOneOverK0(s));
  // The errors are applied to the measured values to get the reference, so the relative errors
  // seen by the code are 1 / (1 + e) - 1: 0.01 turns into about -0.0099.
  V const reference = withErrors(measured, {0.01, -0.02, 0.0, 0.005, 0.01});
  auto const bySpan = calcStdDev(*t, reference, scans);
  ASSERT_TRUE(bySpan.has_value());
  // Exact equality holds because both paths use the same doubles from scanNumberToOneOverK0.
  EXPECT_EQ(*bySpan, *calcStdDevOok0(*t, reference, measured));
  EXPECT_GT(*bySpan, 0.005);
  EXPECT_EQ(thrownMessage<std::invalid_argument>([&] {
              calcStdDev(*t, reference, {10, 30});
            }),
            "Vector sizes don't match.");
}

TEST(Quality, RelativeErrorAndScore) {
  EXPECT_NEAR(calcRelativeOneOverK0Error(1.0, 1.01), 0.01, 1e-15);
  // The sign is kept and the reference is the divisor: (0.78 - 0.8) / 0.8 = -0.025.
  EXPECT_NEAR(calcRelativeOneOverK0Error(0.8, 0.78), -0.025, 1e-15);
  EXPECT_EQ(calcRelativeOneOverK0Error(0.5, 0.75), 0.5);
  for (double bad : {0.0, -1.0}) {
    EXPECT_EQ(thrownMessage<std::invalid_argument>([&] { calcRelativeOneOverK0Error(bad, 1.0); }),
              "Reference 1/K0 must be strictly positive.");
  }
  auto const t = rampModel();
  double const k = t->scanNumberToOneOverK0(40);
  // With k / 1.02 as reference the error is 1.02 - 1 = 0.02, whatever k is.
  EXPECT_NEAR(calcRelativeOneOverK0Error(*t, k / 1.02, 40), 0.02, 1e-14);

  EXPECT_EQ(scoreCalibration(0, 0.01), 1.0);
  // The score is erf(tolerance / (sigma * sqrt(2))), the share of a normal distribution within the
  // tolerance: about 0.683 when sigma equals it and 0.954 when sigma is half of it.
  EXPECT_DOUBLE_EQ(scoreCalibration(0.01, 0.01), std::erf(1 / std::sqrt(2.0)));
  EXPECT_DOUBLE_EQ(scoreCalibration(0.005, 0.01), std::erf(2 / std::sqrt(2.0)));
  EXPECT_LT(scoreCalibration(1.0, 0.01), 0.01);
  struct Bad {
    double sigma;
    double tolerance;
  };
  // A sigma of 0 is allowed and scores 1, but a tolerance of 0 is refused, even together with a
  // sigma of 0.
  for (Bad b : {Bad{-1, 0.01}, Bad{0.01, 0}, Bad{0.01, -1}, Bad{0, 0}}) {
    EXPECT_EQ(thrownMessage<std::invalid_argument>([&] { scoreCalibration(b.sigma, b.tolerance); }),
              "Standard deviations must not be negative.")
        << b.sigma << " " << b.tolerance;
  }
}

}  // namespace
}  // namespace qarn::calibration::tims
