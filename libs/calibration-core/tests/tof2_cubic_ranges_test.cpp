// The mass ranges of the cubic second-generation model: its monotonic range, the exact inversion by
// polynomial roots, and the usable range in which the fast inverse meets an error bound, including
// an upper end whose round trip has no result.

#include "calibration_test_support.hpp"
#include "model_test_support.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <stdexcept>
#include <string>
#include <utility>

using namespace qarn::calibration;
using namespace qarn::calibration::test;
using namespace qarn::calibration::Transformation;

namespace {

double const kInf = std::numeric_limits<double>::infinity();
double const kMax = std::numeric_limits<double>::max();

double roundTripError(ICalibrationTransformator const& t, double m) { return std::fabs(t.RawToMass(t.MassToRaw(m)) - m); }

/// A cubic model whose monotonic range is given, to reach the branches of the usable range that
/// real polynomials hardly reach (the range search calls it through the virtual call).
class GivenMonotonicRange : public CalibrationTransformatorTOF2Cubic {
public:
  GivenMonotonicRange(CalibrationTransformatorTOF2Cubic const& model, std::pair<double, double> range)
      : CalibrationTransformatorTOF2Cubic(model), range_(range) {}
  std::pair<double, double> monotonicMassRange(double) const override { return range_; }

private:
  std::pair<double, double> range_;
};

}  // namespace

TEST(TOF2CubicRanges, MonotonicRangeOfTheCubic) {
  EXPECT_EQ(tof2Cubic(150.0, 4e5, 1e-3, 1e-7, 2.0).monotonicMassRange(500.0), std::make_pair(-2.0, kInf));
  // c3 < 0: the flight time peaks where b + 2 c2 x + 3 c3 x^2 = 0; no round-trip repair follows.
  CalibrationTransformatorTOF2Cubic const peaked = tof2Cubic(150.0, 4e5, 1e-3, -1e-7, 2.0);
  double const b = std::sqrt(2.5e6);
  double const x = (-2e-3 - std::sqrt(4e-6 + 12e-7 * b)) / (2 * -3e-7);
  auto const range = peaked.monotonicMassRange(500.0);
  EXPECT_EQ(range.first, -2.0);
  EXPECT_NEAR(range.second, x * x - 2.0, 1e-9 * x * x);
  EXPECT_EQ(messageOf<std::runtime_error>([&] { peaked.monotonicMassRange(-3.0); }),
            "Mass->time mapping not defined for specified value of 'm0'");
}

TEST(TOF2CubicRanges, HelpersOfTheSearch) {
  CalibrationTransformatorTOF2Cubic const t = tof2Cubic(150.0, 4e5, 1e-3, 1e-7, 2.0);
  EXPECT_EQ(t.getHighAccuracyString(), "150 400000 0.0010000000000000000208 9.9999999999999995475e-08 2");
  double const x = std::sqrt(500.0 + 2.0);
  EXPECT_EQ(t.quadraticMassToRaw(500.0), (1e-3 * x + std::sqrt(2.5e6)) * x + 150.0);
  EXPECT_TRUE(std::isnan(t.quadraticMassToRaw(-3.0)));
  EXPECT_EQ(t.getUsableMonotonicMassRange(500.0), std::make_pair(-2.0, kInf));
  auto const times = t.getUsableMonotonicTimeRange({100.0, 200.0});
  EXPECT_EQ(times.first, t.MassToRaw(100.0)) << "the cubic lies above its approximation for c3 > 0";
  EXPECT_EQ(times.second, t.quadraticMassToRaw(200.0));
}

TEST(TOF2CubicRanges, ExactInversionTakesTheSmallestRootInsideTheLimits) {
  // c0 - t + 11 x - 6 x^2 + x^3 = (x - 1)(x - 2)(x - 3) for t = 10: masses 1, 4 and 9.
  CalibrationTransformatorTOF2Cubic const t = tof2Cubic(4.0, 1e12 / 121.0, -6.0, 1.0, 0.0);
  EXPECT_NEAR(t.exactRawToMass(10.0, 0.0, 100.0), 1.0, 1e-9);
  EXPECT_NEAR(t.exactRawToMass(10.0, 2.0, 100.0), 4.0, 1e-9);
  EXPECT_NEAR(t.exactRawToMass(10.0, 5.0, 9.5), 9.0, 1e-9);

  // No root inside the limits: the limit nearer by flight time, with the trace naming it.
  CalibrationTransformatorTOF2Cubic const rising = tof2Cubic(150.0, 4e5, 1e-3, 1e-7, 0.0);
  std::string log = capturedLog([&] { EXPECT_EQ(rising.exactRawToMass(rising.MassToRaw(50.0), 100.0, 200.0), 100.0); });
  EXPECT_NE(log.find("Round-off handling; roots = "), std::string::npos) << log;
  EXPECT_NE(log.find("- choosing lower boundary."), std::string::npos) << log;
  log = capturedLog([&] { EXPECT_EQ(rising.exactRawToMass(rising.MassToRaw(300.0), 100.0, 200.0), 200.0); });
  EXPECT_NE(log.find("- choosing upper boundary."), std::string::npos) << log;

  try {
    tof2Cubic(150.0, 4e5, 0.0, 0.0, 2.0).usableMassRange(500.0, 1e-6);
    FAIL() << "a model without c2 and c3 has no exact inversion of order 2";
  } catch (std::runtime_error const& e) {
    EXPECT_EQ(std::string(e.what()), "Failed to determine roots of polynomial: order < 2.");
    EXPECT_TRUE(hasStackTrace(e));
  }
}

TEST(TOF2CubicRanges, WithoutErrorBoundTheExactRangeMovesInwardByOne) {
  // c3 < 0 bounds the range above; its end is a double root of the exact inversion.
  CalibrationTransformatorTOF2Cubic const peaked = tof2Cubic(150.0, 4e5, 1e-3, -1e-7, 0.0);
  double const top = peaked.monotonicMassRange(500.0).second;
  auto const range = peaked.usableMassRange(500.0, 0.0);
  EXPECT_EQ(range.first, 1.0);
  EXPECT_NEAR(range.second, top - 1.0, 1e-6 * top);

  // An unbounded range keeps the largest double as its upper end.
  EXPECT_EQ(tof2Cubic(150.0, 4e5, 1e-3, 1e-7, 0.0).usableMassRange(500.0, 0.0), std::make_pair(1.0, kMax));
}

TEST(TOF2CubicRanges, ErrorBoundWellAboveRoundingRestrictsNothing) {
  // c3 = 0 makes the fast inverse exact; c2 < 0 bounds the range at a moderate mass.
  CalibrationTransformatorTOF2Cubic const exact = tof2Cubic(150.0, 4e5, -1.0, 0.0, 0.0);
  auto const unrestricted = exact.usableMassRange(500.0, 0.0);
  EXPECT_EQ(exact.usableMassRange(500.0, 1e-3), unrestricted);
  EXPECT_GT(unrestricted.second, 1e5);
}

TEST(TOF2CubicRanges, ErrorBoundRestrictsAnEndWhoseRoundTripHasNoResult) {
  // Unbounded above: the exact upper end is the largest double, where the flight time overflows and
  // the round trip gives no number. Such an end is not usable and must be restricted to where the
  // round-trip error reaches the bound.
  CalibrationTransformatorTOF2Cubic const t = tof2Cubic(100.0, 4e5, 1e-3, 1e-7, 0.0);
  EXPECT_FALSE(roundTripError(t, kMax - 1.0) <= 1e-6) << "the fixture's upper end has an undefined round trip";
  std::pair<double, double> range;
  std::string const log = capturedLog([&] { range = t.usableMassRange(500.0, 1e-6); });
  EXPECT_EQ(range.first, 1.0);
  EXPECT_LT(range.second, 1e12);
  EXPECT_GT(range.second, 1e6);
  EXPECT_LE(roundTripError(t, range.second), 2e-6) << range.second;
  EXPECT_GT(roundTripError(t, 4.0 * range.second), 1e-6) << "the end is where the error reaches the bound, not far inside";
  EXPECT_NE(log.find("usableMassRange() for 100 400000 0.0010000000000000000208 9.9999999999999995475e-08 0, mass_inside = 500, "
                     "acceptable_error = 1e-06"),
            std::string::npos)
      << log;
  EXPECT_NE(log.find("need to restrict right-hand end of allowed range"), std::string::npos);
  EXPECT_EQ(log.find("need to restrict left-hand end"), std::string::npos);
  EXPECT_NE(log.find("Restricted round-trip error => [ 1 / "), std::string::npos);

  // c3 < 0 bounds the range; the restricted end has a finite error there and is found directly.
  CalibrationTransformatorTOF2Cubic const bounded = tof2Cubic(100.0, 4e5, 1e-3, -1e-7, 0.0);
  auto const b = bounded.usableMassRange(500.0, 1e-6);
  EXPECT_LT(b.second, bounded.usableMassRange(500.0, 0.0).second);
  EXPECT_LE(roundTripError(bounded, b.second), 2e-6);
}

TEST(TOF2CubicRanges, ErrorAtTheMassInsideAlreadyTooLarge) {
  CalibrationTransformatorTOF2Cubic const t = tof2Cubic(100.0, 4e5, 1e-3, 1e-3, 0.0);
  ASSERT_GT(roundTripError(t, 3000.0), 0.0);
  try {
    t.usableMassRange(3000.0, roundTripError(t, 3000.0) / 2);
    FAIL() << "no exception";
  } catch (std::runtime_error const& e) {
    EXPECT_EQ(std::string(e.what()), "usableMassRange(): round-trip error at specified mass inside range already too large");
    EXPECT_TRUE(hasStackTrace(e));
  }
}

TEST(TOF2CubicRanges, DegenerateRanges) {
  // Exact ends at most 2 apart: both become their midpoint, without the round-trip checks (an
  // error bound no round trip meets would throw otherwise).
  GivenMonotonicRange const narrow(tof2Cubic(150.0, 4e5, 1e-3, 1e-7, 0.0), {1000.0, 1001.5});
  auto const mid = narrow.usableMassRange(500.0, 1e-300);
  EXPECT_EQ(mid.first, mid.second);
  EXPECT_NEAR(mid.first, 1000.75, 1e-3);

  // A large c3 lifts the cubic's flight times over the range above all of the approximation's.
  GivenMonotonicRange const apart(tof2Cubic(150.0, 4e5, 1e-3, 1e-2, 0.0), {1000.0, 1001.0});
  std::pair<double, double> none{-1.0, -1.0};
  std::string const log = capturedLog([&] { none = apart.usableMassRange(500.0, 1e-6); });
  EXPECT_EQ(none, std::make_pair(0.0, 0.0));
  EXPECT_NE(log.find("[WARN ] qarn.calibration_core.CalibrationTransformatorTOF2Cubic: Usable time ranges don't overlap. Bad "
                     "quadratic approximation.\n"),
            std::string::npos)
      << log;

  // Monotonic ranges of model and approximation without overlap (c2 < 0 bounds the approximation
  // at mass 6.25e5): the range collapses onto its lower end and is returned at once.
  GivenMonotonicRange const disjoint(tof2Cubic(150.0, 4e5, -1.0, 1e-2, 0.0), {1e6, 2e6});
  std::string const trace = capturedLog([&] { EXPECT_EQ(disjoint.usableMassRange(500.0, 1e-6), std::make_pair(1e6, 1e6)); });
  EXPECT_NE(trace.find("       monotonic range = [ 1e+06 / 625000 ]"), std::string::npos) << trace;
  EXPECT_EQ(trace.find("getUsableMonotonicTimeRange"), std::string::npos);
}
