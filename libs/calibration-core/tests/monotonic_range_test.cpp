// The two range helpers of the time-of-flight models: the monotonic mass range of a polynomial in
// the square root of a shifted mass, and the repair of a range whose ends do not survive a round trip.

#include "calibration_test_support.hpp"
#include "model_test_support.hpp"

#include <calibration-core/utilities/monotonic_range.hpp>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

using namespace qarn::calibration;
using namespace qarn::calibration::test;

namespace {

double const kInf = std::numeric_limits<double>::infinity();
double const kMax = std::numeric_limits<double>::max();
double const kNaN = std::numeric_limits<double>::quiet_NaN();

vigra::Polynomial<double> poly(std::vector<double> const& c) {
  vigra::Polynomial<double> p(static_cast<unsigned>(c.size() - 1));
  for (std::size_t i = 0; i < c.size(); ++i) p[static_cast<unsigned>(i)] = c[i];
  return p;
}

/// mass = raw^2 (c0 0, c1 1e12), except that raw values below `low` or above `high` have no mass.
class RoundTripFailsOutside : public CalibrationTransformatorTOFLinear {
public:
  RoundTripFailsOutside(double low, double high) : CalibrationTransformatorTOFLinear(tof1Linear(0.0, 1e12)), low_(low), high_(high) {}
  using CalibrationTransformatorTOFLinear::RawToMass;
  double RawToMass(double raw) const override {
    ++calls;
    if (!(raw >= low_ && raw <= high_)) throw std::logic_error("no mass");
    return CalibrationTransformatorTOFLinear::RawToMass(raw);
  }
  mutable long calls = 0;

private:
  double low_;
  double high_;
};

}  // namespace

TEST(MonotonicShiftedSqrtRange, MapsTheXRangeToMasses) {
  struct Case {
    char const* name;
    std::vector<double> coefficients;
    double m0;
    double dm;
    std::pair<double, double> range;
  };
  std::vector<Case> const cases{
      {"straight line", {5.0, 2.0}, 100.0, 0.0, {0.0, kInf}},
      {"straight line, shifted", {5.0, 2.0}, 100.0, 3.0, {-3.0, kInf}},
      // x - x^3 / 3 rises on (-1, 1): masses x^2 - dm from x = 0 to x = 1.
      {"bounded above", {0.0, 1.0, 0.0, -1.0 / 3.0}, 0.25, 0.0, {0.0, 1.0}},
      {"bounded above, shifted", {0.0, 1.0, 0.0, -1.0 / 3.0}, -1.75, 2.0, {-2.0, -1.0}},
      // x^3 - 3x rises beyond x = 1: the lower end is the mass of x = 1.
      {"bounded below", {0.0, -3.0, 0.0, 1.0}, 4.0, 0.5, {0.5, kInf}},
  };
  for (Case const& c : cases) {
    auto const r = monotonicPolyShiftedSqrtRange(poly(c.coefficients), c.m0, c.dm);
    EXPECT_NEAR(r.first, c.range.first, 1e-12) << c.name;
    if (std::isinf(c.range.second)) {
      EXPECT_EQ(r.second, kInf) << c.name;
    } else {
      EXPECT_NEAR(r.second, c.range.second, 1e-12) << c.name;
    }
  }
  EXPECT_FALSE(std::signbit(monotonicPolyShiftedSqrtRange(poly({5.0, 2.0}), 1.0, 0.0).first)) << "the lower end is 0, not -0";
}

TEST(MonotonicShiftedSqrtRange, FailuresAndTrace) {
  try {
    monotonicPolyShiftedSqrtRange(poly({5.0, 2.0}), -3.0, 2.0);
    FAIL() << "a mass below -dm was accepted";
  } catch (std::runtime_error const& e) {
    EXPECT_EQ(std::string(e.what()), "Mass->time mapping not defined for specified value of 'm0'");
    EXPECT_TRUE(hasStackTrace(e));
  }
  EXPECT_EQ(messageOf<std::runtime_error>([] { monotonicPolyShiftedSqrtRange(poly({5.0, -2.0}), 4.0, 0.0); }),
            "Polynomial not strictly monotonously increasing at x0.");

  std::string const log = capturedLog([] { monotonicPolyShiftedSqrtRange(poly({5.0, 2.0}), 100.0, 3.0); });
  EXPECT_NE(log.find("[TRACE] qarn.calibration_core.monotonicPolySqrtRange: Calculated monotonic x range is: [-inf,inf]\n"),
            std::string::npos)
      << log;
  EXPECT_NE(log.find("qarn.calibration_core.monotonicPolySqrtRange: Calculated monotonic mass range is: [-3,inf]\n"), std::string::npos)
      << log;
}

TEST(FixRangeRoundtrip, MovesFailingEndsInwardStepByStep) {
  // Raw values below 0.5 (masses below 0.25) have no mass: the low end climbs in steps of 0.1.
  RoundTripFailsOutside const t(0.5, 100.0);
  auto const r = fixRangeRoundtrip(t, {0.0, 50.0});
  EXPECT_EQ(r.first, 0.1 + 0.1 + 0.1);
  EXPECT_EQ(r.second, 50.0);

  // Masses above 1e4 fail: the high end comes down in steps of 1e-5 of itself.
  auto const high = fixRangeRoundtrip(t, {1.0, 20000.0});
  EXPECT_EQ(high.first, 1.0);
  EXPECT_LE(high.second, 10000.0);
  EXPECT_GT(high.second, 10000.0 - 0.1 - 1e-9);

  // A low end that passes the high end stops there; the high end then already equals it.
  auto const collapsed = fixRangeRoundtrip(t, {0.0, 0.2});
  EXPECT_EQ(collapsed, std::make_pair(0.2, 0.2));
}

TEST(FixRangeRoundtrip, EqualEndsInfiniteEndsAndNaN) {
  RoundTripFailsOutside const t(0.5, 100.0);
  EXPECT_EQ(fixRangeRoundtrip(t, {0.1, 0.1}), std::make_pair(0.1, 0.1)) << "equal ends stay even when they fail";

  // Only an infinite flight time fails: the infinite end becomes the largest double and survives.
  RoundTripFailsOutside const onlyInfinity(-kMax, kMax);
  EXPECT_EQ(fixRangeRoundtrip(onlyInfinity, {-kInf, kInf}), std::make_pair(-kMax, kMax));

  // An end that is not a number cannot be moved: the range comes back as it was, at once.
  t.calls = 0;
  auto const nan = fixRangeRoundtrip(t, {kNaN, 50.0});
  EXPECT_TRUE(std::isnan(nan.first));
  EXPECT_EQ(nan.second, 50.0);
  EXPECT_EQ(t.calls, 0);
}
