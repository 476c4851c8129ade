/*
 * Pins down LinearVoltageRamp as the straight line through (ndelay, vstart) and (ndelay + ncycles,
 * vend). The tests cover the line derived from those four values and its inverse, the order in
 * which bad arguments are refused, exact equality, and the dummy ramps with their text form.
 * Tables of cases drive the first two tests. The transformator tests use the same dummy ramps as
 * their voltage axis, so a change in those values shifts the expectations there too.
 */
#include <tims-calibration/linear_voltage_ramp.hpp>

#include "test_support.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <stdexcept>

namespace qarn::calibration::tims {
namespace {

using test::thrownMessage;

// Slope is (vend - vstart) / ncycles and intercept is vstart - slope * ndelay. For {10, 50, 200,
// 100} that is -100 / 50 = -2 and 200 + 2 * 10 = 220, the voltage of the extended line at scan 0.
TEST(LinearVoltageRamp, DerivesSlopeAndInterceptSoTheRampHitsItsEnds) {
  struct Case {
    int ndelay;
    int ncycles;
    double vstart;
    double vend;
    double slope;
    double intercept;
    bool negative;
  };
  int const big = std::numeric_limits<int>::max() - 10;
  Case const cases[] = {
      {0, 100, 240.0, 40.0, -2.0, 240.0, false},
      {0, 100, -240.0, -40.0, 2.0, -240.0, true},
      {10, 50, 200.0, 100.0, -2.0, 220.0, false},
      {4, 8, -1.0, -0.5, 0.0625, -1.25, true},
      // ndelay + ncycles beyond the int32 range still gives the ramp's own slope.
      {big, 100, 300.0, 100.0, -2.0, 300.0 + 2.0 * big, false},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.ndelay);
    LinearVoltageRamp const r(c.ndelay, c.ncycles, c.vstart, c.vend);
    EXPECT_DOUBLE_EQ(r.slope(), c.slope);
    EXPECT_DOUBLE_EQ(r.intercept(), c.intercept);
    EXPECT_EQ(r.isNegativeMode(), c.negative);
    // The checks below form ndelay + ncycles in int, which would overflow for the big case, so
    // that case stops at slope and intercept.
    if (c.ndelay < 1000) {
      EXPECT_DOUBLE_EQ(r.scanNumToVoltageNonClipped(c.ndelay), c.vstart);
      EXPECT_DOUBLE_EQ(r.scanNumToVoltageNonClipped(c.ndelay + c.ncycles), c.vend);
      EXPECT_DOUBLE_EQ(r.voltageToScanNumNonClipped(c.vend), c.ndelay + c.ncycles);
      // Not clipped: the line goes on before and after the ramp.
      EXPECT_DOUBLE_EQ(r.scanNumToVoltageNonClipped(-1), c.intercept - c.slope);
      // Scan 1e4 lies far past the end of the small ramps, where the voltage may even have the
      // other sign: the fourth case gives 0.0625 * 1e4 - 1.25 = 623.75 on a negative ramp. The
      // inverse must still lead back.
      EXPECT_DOUBLE_EQ(r.voltageToScanNumNonClipped(r.scanNumToVoltageNonClipped(1e4)), 1e4);
    }
  }
}

// Direction is checked before zero crossing, and a start of 0 is held to the negative-mode rule.
// So 0 to -5 fails because it falls, while 0 to 5 rises as required and fails only at the
// zero-crossing check.
TEST(LinearVoltageRamp, ConstructorChecksInOrder) {
  struct Case {
    int ndelay;
    int ncycles;
    double vstart;
    double vend;
    char const* message;
  };
  // Each case also breaks the checks after the one it expects, so the order shows.
  Case const cases[] = {
      {-1, 0, 5.0, 5.0, "Vend must be != Vstart."},
      {-1, 0, 100.0, 200.0, "ncycles must be > 0."},
      {-1, 1, 100.0, 200.0, "ndelay must be >= 0."},
      {0, 100, 100.0, 200.0, "Ramp in positive mode must be decreasing."},
      {0, 100, -5.0, -10.0, "Ramp in negative mode must be increasing."},
      {0, 100, 0.0, -5.0, "Ramp in negative mode must be increasing."},
      {0, 100, -5.0, 5.0, "Voltage ramp has zero crossing (not allowed)."},
      {0, 100, 0.0, 5.0, "Voltage ramp has zero crossing (not allowed)."},
      {0, 100, 5.0, 0.0, "Voltage ramp has zero crossing (not allowed)."},
      {0, 100, 5.0, -5.0, "Voltage ramp has zero crossing (not allowed)."},
  };
  for (auto const& c : cases) {
    EXPECT_EQ(thrownMessage<std::invalid_argument>([&] { LinearVoltageRamp(c.ndelay, c.ncycles, c.vstart, c.vend); }),
              c.message)
        << c.ndelay << " " << c.ncycles << " " << c.vstart << " " << c.vend;
  }
}

TEST(LinearVoltageRamp, EqualityComparesTheFourDefiningValues) {
  LinearVoltageRamp const r(0, 100, 240.0, 40.0);
  EXPECT_TRUE(r == LinearVoltageRamp(0, 100, 240.0, 40.0));
  EXPECT_FALSE(r != LinearVoltageRamp(0, 100, 240.0, 40.0));
  // Equality has no tolerance. Doubles near 240 lie about 2.8e-14 apart and those near 40 about
  // 7e-15, so even the shifts of 1e-13 and 1e-14 give different values.
  LinearVoltageRamp const different[] = {
      {1, 100, 240.0, 40.0},
      {0, 101, 240.0, 40.0},
      {0, 100, 240.0 + 1e-13, 40.0},
      {0, 100, 240.0, 40.0 - 1e-14},
  };
  for (auto const& d : different) {
    EXPECT_FALSE(r == d) << toString(d);
    EXPECT_TRUE(r != d) << toString(d);
  }
}

TEST(LinearVoltageRamp, DummyRampsAndTextForms) {
  LinearVoltageRamp const neg = makeDummyLinearVoltageRampForPolarity(true);
  LinearVoltageRamp const pos = makeDummyLinearVoltageRampForPolarity(false);
  EXPECT_EQ(neg, LinearVoltageRamp(0, 100, -240.0, -40.0));
  EXPECT_EQ(pos, LinearVoltageRamp(0, 100, 240.0, 40.0));
  EXPECT_EQ(neg.slope(), 2.0);
  EXPECT_EQ(neg.intercept(), -240.0);
  EXPECT_EQ(pos.slope(), -2.0);
  EXPECT_EQ(pos.intercept(), 240.0);

  EXPECT_EQ(toString(neg), "[ LinearVoltageRamp: ndelay = 0, ncycles = 100, voltage = -240 ... -40 (pol=-) ]");
  EXPECT_EQ(toString(pos), "[ LinearVoltageRamp: ndelay = 0, ncycles = 100, voltage = 240 ... 40 (pol=+) ]");
  // Default stream formatting: six significant digits.
  EXPECT_EQ(toString(LinearVoltageRamp(3, 917, 1234567.0, 0.123456789)),
            "[ LinearVoltageRamp: ndelay = 3, ncycles = 917, voltage = 1.23457e+06 ... 0.123457 (pol=+) ]");
}

}  // namespace
}  // namespace qarn::calibration::tims
