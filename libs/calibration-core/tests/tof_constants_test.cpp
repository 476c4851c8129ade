// The first-generation time-of-flight functional record and the time-of-flight physical record:
// defaults, tolerant equality, text forms, the rest-of-line protocol and the index-offset operations.

#include "calibration_test_support.hpp"

#include "constants/tof/calibration_constants_functional_tof1.hpp"
#include "constants/tof/calibration_constants_functional_tof1_temperature_compensation.hpp"
#include "constants/tof/calibration_constants_physical_tof.hpp"
#include "constants/tof2/calibration_constants_functional_tof2.hpp"

#include <boost/make_shared.hpp>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace qarn::calibration;
using namespace qarn::calibration::Constants;

namespace {
double const kNaN = std::numeric_limits<double>::quiet_NaN();
// Used as a field value and also as the target of std::nextafter, which then steps exactly one
// representable double upward.
double const kInf = std::numeric_limits<double>::infinity();
}  // namespace

TEST(TOF1Constants, Defaults) {
  CalibrationConstantsFunctionalTOF1 r;
  EXPECT_EQ(r.GetC0(), 0.0);
  // C1 is stored as 1e12 / k^2, with k the slope over sqrt(m). The default 1e12 therefore means a
  // slope of 1, which ToString reports as a1 = 1, and not a missing value.
  EXPECT_EQ(r.GetC1(), 1e12);
  EXPECT_EQ(r.GetC2(), 0.0);
  EXPECT_EQ(r.GetCalibMode(), -1);
  EXPECT_EQ(r.GetStrategyID(), 1);
  // The constructor without a mode argument must agree with the default record: -1 is also the id
  // of the default calibration mode, so it cannot be mistaken for a fitted one.
  EXPECT_EQ(CalibrationConstantsFunctionalTOF1(1, 2, 3).GetCalibMode(), -1);
  EXPECT_EQ(r.ToString(), "\tCalibrationConstantsFunctionalTOF1[ c0 = 0, c1 = 1e+12, c2 = 0, calibMode = -1 (corresponding to a1 = 1)] \n");

  CalibrationConstantsPhysicalTOF p;
  EXPECT_EQ(p.GetTimeDelay(), 0.0);
  EXPECT_EQ(p.GetTimeBase(), 1.0);
  CalibrationConstantsPhysicalTOF q(10, 0.5);
  EXPECT_EQ(q.GetA0(), 10.0) << "time delay first";
  EXPECT_EQ(q.GetA1(), 0.5);
  EXPECT_EQ(q.ToString(), "\tCalibrationConstantsPhysicalTOF[ time delay = 10, time base = 0.5] \n");
}

// Near 2.5e11 adjacent doubles lie 2^-15 (about 3.05e-5) apart. The three-ulp case moves c1 by
// about 9e-5 and still matches, while the 1e-14 relative case moves it by about 2.5e-3, some 82
// ulps, and must not. The tolerance covers rounding noise only, and the calibration mode has to
// match exactly.
TEST(TOF1Constants, EqualityWithinThreeUlps) {
  double const c1 = 2.5e11;
  double const nextUp = std::nextafter(c1, kInf);
  struct Case {
    char const* name;
    ICalibrationConstantsFunctionalPtr other;
    bool equal;
  };
  auto tof1 = [](double c0, double c1v, double c2, int mode) {
    return boost::make_shared<CalibrationConstantsFunctionalTOF1>(c0, c1v, c2, mode);
  };
  CalibrationConstantsFunctionalTOF1 const self(-3.5, c1, 1e-7, 2);
  std::vector<Case> const cases{
      {"copy", tof1(-3.5, c1, 1e-7, 2), true},
      {"c1 one ulp off", tof1(-3.5, nextUp, 1e-7, 2), true},
      {"c1 three ulps off", tof1(-3.5, std::nextafter(std::nextafter(nextUp, kInf), kInf), 1e-7, 2), true},
      {"c1 off by 1e-14 relative", tof1(-3.5, c1 * (1 + 1e-14), 1e-7, 2), false},
      {"c0 differs", tof1(-3.4, c1, 1e-7, 2), false},
      {"c2 differs", tof1(-3.5, c1, 2e-7, 2), false},
      {"calibration mode differs", tof1(-3.5, c1, 1e-7, 1), false},
      {"empty", nullptr, false},
      {"second generation", boost::make_shared<CalibrationConstantsFunctionalTOF2>(-3.5, c1, 1e-7, 0, 0, 2), false},
      // One-sided: the compensated record offers the TOF1 interface and is compared on its TOF1 values.
      {"compensated TOF1 record",
       boost::make_shared<CalibrationConstantsFunctionalTOF1TemperatureCompensation>(-3.5, c1, 1e-7, std::vector<double>{30.0},
                                                                                     std::vector<double>{2.0}, 1),
       false},
  };
  // Equality is asked of the plain record only. It is not symmetric across record types, so
  // swapping the operands would test something else.
  for (Case const& c : cases) {
    EXPECT_EQ(self.Equals(c.other), c.equal) << c.name;
  }
  // The compensated record with the calibration mode of `self` is equal from the plain side only.
  auto compensated = boost::make_shared<CalibrationConstantsFunctionalTOF1TemperatureCompensation>(
      -3.5, c1, 1e-7, std::vector<double>{30.0});
  // The mode takes part in the comparison, so it has to be the 2 of `self` before the plain side
  // can report equality.
  compensated->SetCalibMode(2);
  EXPECT_TRUE(self.Equals(compensated));
  EXPECT_FALSE(compensated->Equals(boost::make_shared<CalibrationConstantsFunctionalTOF1>(self)));

  // Zeros are equal, NaN equals nothing, equal infinities are not equal.
  EXPECT_TRUE(CalibrationConstantsFunctionalTOF1(0.0, 1, 0).Equals(tof1(-0.0, 1, 0, -1)));
  // A record holding NaN does not even equal an identical one, so Equals cannot confirm a copy or
  // a text round trip of such values.
  EXPECT_FALSE(CalibrationConstantsFunctionalTOF1(kNaN, 1, 0).Equals(tof1(kNaN, 1, 0, -1)));
  // In C++ inf == inf is true, so adding an == shortcut ahead of the tolerance check would flip
  // this result.
  EXPECT_FALSE(CalibrationConstantsFunctionalTOF1(kInf, 1, 0).Equals(tof1(kInf, 1, 0, -1)));
}

TEST(TOFPhysicalConstants, Equality) {
  CalibrationConstantsPhysicalTOF const self(12.5, 0.25);
  EXPECT_TRUE(self.Equals(boost::make_shared<CalibrationConstantsPhysicalTOF>(std::nextafter(12.5, 13.0), 0.25)));
  // 1e-14 relative is about 45 ulps at 0.25, well outside the tolerance.
  EXPECT_FALSE(self.Equals(boost::make_shared<CalibrationConstantsPhysicalTOF>(12.5, 0.25 * (1 + 1e-14))));
  EXPECT_FALSE(self.Equals(boost::make_shared<CalibrationConstantsPhysicalTOF>(12.6, 0.25)));
  EXPECT_FALSE(self.Equals(ICalibrationConstantsPhysicalPtr()));
}

// Serializing appends, and each value is followed by a space, so records can be written one after
// another into the same string. Eighteen significant digits exceed the 17 that bring a double back
// exactly.
TEST(TOFConstantsText, WrittenAtEighteenDigitsAfterWhatTheTextHeld) {
  std::string text = "head ";
  CalibrationConstantsFunctionalTOF1().SerializeToString(text);
  EXPECT_EQ(text, "head 0 1000000000000 0 -1 ");

  text.clear();
  CalibrationConstantsFunctionalTOF1(0.1, 5e11, -2.5e-7, 4).SerializeToString(text);
  EXPECT_EQ(text, "0.100000000000000006 500000000000 -2.49999999999999989e-07 4 ");

  text = "x ";
  CalibrationConstantsPhysicalTOF().SerializeToString(text);
  EXPECT_EQ(text, "x 0 1 ");
  text.clear();
  CalibrationConstantsPhysicalTOF(0.3, 1e-12).SerializeToString(text);
  // Only 17 digits appear for 1e-12 because the eighteenth is a zero and the number format drops
  // trailing zeros.
  EXPECT_EQ(text, "0.299999999999999989 9.9999999999999998e-13 ");
}

// Any whitespace, newlines included, may separate the values. The rest starts right after the last
// value and stops before the next newline, so later lines are dropped. The mode is read as a
// floating-point number and truncated toward zero: 4.7 gives 4 with ".7" consumed, -1.9 gives -1,
// and 1e300 fits no int and counts as unreadable.
TEST(TOFConstantsText, ReadingReturnsTheRestOfTheLine) {
  struct Case {
    char const* text;
    double c0, c1, c2;
    int mode;
    char const* rest;
    bool complete;
  };
  std::vector<Case> const cases{
      {"1.5 2 3 4.7 some words\nsecond line", 1.5, 2, 3, 4, " some words", true},
      {"1 2 3 3.9", 1, 2, 3, 3, "", true},
      {"1 2 3 -1.9 ", 1, 2, 3, -1, " ", true},
      {"  1\t2\n3 4\tnext\nlast", 1, 2, 3, 4, "\tnext", true},
      {"1 2 3 4\nb", 1, 2, 3, 4, "", true},
      // Damaged texts: the value that cannot be read and all after it become 0, the text comes
      // back whole, and the read is reported incomplete.
      {"1 2 x 4 tail", 1, 2, 0, 0, "1 2 x 4 tail", false},
      {"1 2 3", 1, 2, 3, 0, "1 2 3", false},
      {"", 0, 0, 0, 0, "", false},
      {"1 2 3 1e300 tail", 1, 2, 3, 0, "1 2 3 1e300 tail", false},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.text);
    // Starting from 9 in every field shows that unreadable values are overwritten with 0 rather
    // than left as they were.
    CalibrationConstantsFunctionalTOF1 r(9, 9, 9, 9);
    ConstantsReadResult const result = r.DeserializeFromStringChecked(c.text);
    EXPECT_EQ(r.GetC0(), c.c0);
    EXPECT_EQ(r.GetC1(), c.c1);
    EXPECT_EQ(r.GetC2(), c.c2);
    EXPECT_EQ(r.GetCalibMode(), c.mode);
    EXPECT_EQ(result.rest, c.rest);
    EXPECT_EQ(result.complete, c.complete);
    CalibrationConstantsFunctionalTOF1 plain;
    EXPECT_EQ(plain.DeserializeFromString(c.text), c.rest) << "the unchecked form returns the same rest";
  }
}

TEST(TOFConstantsText, PhysicalRecordReadsDelayThenBase) {
  CalibrationConstantsPhysicalTOF p;
  ConstantsReadResult r = p.DeserializeFromStringChecked("5 0.5 1 2 3 4\nnext");
  EXPECT_EQ(p.GetTimeDelay(), 5.0);
  EXPECT_EQ(p.GetTimeBase(), 0.5);
  EXPECT_EQ(r.rest, " 1 2 3 4");
  EXPECT_TRUE(r.complete);

  // Chained as the transformation text reader does: physical, then functional.
  CalibrationConstantsFunctionalTOF1 f;
  // The rest " 1 2 3 4" supplies c0, c1, c2 and the mode. Passing r.rest while assigning to r
  // works because the call finishes before r is overwritten.
  r = f.DeserializeFromStringChecked(r.rest);
  EXPECT_EQ(f.GetC2(), 3.0);
  EXPECT_EQ(r.rest, "");

  // A failed read still changes the record: the delay becomes 7 and the base drops from 0.5 to 0.
  // Callers must look at `complete` before using the values.
  r = p.DeserializeFromStringChecked("7 base");
  EXPECT_FALSE(r.complete);
  EXPECT_EQ(p.GetTimeDelay(), 7.0);
  EXPECT_EQ(p.GetTimeBase(), 0.0);
  EXPECT_EQ(r.rest, "7 base");
}

TEST(TOFPhysicalConstants, IndexOffsetAndRegridding) {
  CalibrationConstantsPhysicalTOF p(10, 2);
  // The delay moves by offset times base: 10 + 3 * 2 = 16.
  p.AssimilateIndexOffset(3);
  EXPECT_EQ(p.GetTimeDelay(), 16.0);
  EXPECT_EQ(p.GetTimeBase(), 2.0);

  // The new delay is the grid point at or below raw: delay + floor((raw - delay) / base) * base.
  // For delay 10 and base 2, raw 15 is 2.5 steps up, giving 10 + 2 * 2 = 14, and raw 5 is -2.5
  // steps, giving 10 - 3 * 2 = 4.
  struct Case {
    double delay, base, raw, expected;
  };
  std::vector<Case> const cases{
      {10, 2, 15, 14},
      {10, 2, 14 + 1e-9, 14},   // on the grid within 1e-8
      {10, 2, 5, 4},            // truncation toward zero of -2.5 corrected one step down
      {10, 2, 10, 10},
      {10, 2, 2.0 * 3e9 + 10 + 1, 2.0 * 3e9 + 10},  // more steps than an int holds
      {0.5, 0.25, 100.3, 100.25},
  };
  for (Case const& c : cases) {
    CalibrationConstantsPhysicalTOF q(c.delay, c.base);
    // The second argument has no part in the expected delay, hence the arbitrary value.
    q.AdaptRawIndexTransform(c.raw, 12345.0);
    EXPECT_DOUBLE_EQ(q.GetTimeDelay(), c.expected) << "delay " << c.delay << " base " << c.base << " raw " << c.raw;
    EXPECT_EQ(q.GetTimeBase(), c.base);
  }

  // A zero time base has no grid: the delay stays rather than becoming NaN.
  CalibrationConstantsPhysicalTOF flat(10, 0);
  // Without the special case, 5 / 0 would give infinity, and infinity times the zero base would
  // give NaN.
  flat.AdaptRawIndexTransform(15, 0);
  EXPECT_EQ(flat.GetTimeDelay(), 10.0);

  // The functional record does not depend on the index.
  CalibrationConstantsFunctionalTOF1 f(1, 2, 3, 4);
  f.AssimilateIndexOffset(17.0);
  EXPECT_TRUE(f.Equals(boost::make_shared<CalibrationConstantsFunctionalTOF1>(1, 2, 3, 4)));
}
