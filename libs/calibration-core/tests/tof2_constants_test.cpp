// The second-generation time-of-flight functional record: defaults, tolerant equality, the debug and
// text forms, and the reader's rest of line and incomplete reads.

#include "calibration_test_support.hpp"

#include "constants/tof/calibration_constants_functional_tof1.hpp"
#include "constants/tof2/calibration_constants_functional_tof2.hpp"
#include "constants/tof2/calibration_constants_functional_tof2_temperature_compensation.hpp"

#include <boost/make_shared.hpp>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace qarn::calibration;
using namespace qarn::calibration::Constants;

TEST(TOF2Constants, DefaultsAndTexts) {
  CalibrationConstantsFunctionalTOF2 r;
  EXPECT_EQ(r.GetC0(), 0.0);
  // With c1 = 1e12 the linear coefficient sqrt(1e12 / c1) is 1, so a default record makes the raw
  // value the plain square root of the mass.
  EXPECT_EQ(r.GetC1(), 1e12);
  EXPECT_EQ(r.GetC2(), 0.0);
  EXPECT_EQ(r.GetC3(), 0.0);
  EXPECT_EQ(r.GetDM(), 0.0);
  EXPECT_EQ(r.GetCalibMode(), -1);
  EXPECT_EQ(r.GetStrategyID(), 12);
  EXPECT_EQ(r.ToString(), "\tCalibrationConstantsFunctionalTOF2[ c0 = 0, c1 = 1000000000000, c2 = 0, c3 = 0, c4 = 0, calibMode = -1] \n");

  std::string text = "P ";
  // Serializing appends: the "P " already in the text stays in front, and a space follows each of
  // the six numbers, the last one included.
  r.SerializeToString(text);
  EXPECT_EQ(text, "P 0 1000000000000 0 0 0 -1 ");

  CalibrationConstantsFunctionalTOF2 v(0.1, 5e11, -2.5e-7, 1e-12, 0.3, 6);
  EXPECT_EQ(CalibrationConstantsFunctionalTOF2(1, 2, 3, 4, 5).GetCalibMode(), -1);
  text.clear();
  v.SerializeToString(text);
  // The stored text carries 18 significant digits. 17 are enough to identify a double, so the odd
  // tails, as in 0.100000000000000006, keep the exact value that the shorter debug text rounds
  // away.
  EXPECT_EQ(text, "0.100000000000000006 500000000000 -2.49999999999999989e-07 9.9999999999999998e-13 0.299999999999999989 6 ");
  // The debug text shows 15 significant digits and labels dm as c4.
  EXPECT_EQ(v.ToString(),
            "\tCalibrationConstantsFunctionalTOF2[ c0 = 0.1, c1 = 500000000000, c2 = -2.5e-07, c3 = 1e-12, c4 = 0.3, calibMode = 6] \n");

  // An index offset has no effect on this record: afterwards it still equals one built from the
  // same six arguments.
  v.AssimilateIndexOffset(42.0);
  EXPECT_TRUE(v.Equals(boost::make_shared<CalibrationConstantsFunctionalTOF2>(0.1, 5e11, -2.5e-7, 1e-12, 0.3, 6)));
}

TEST(TOF2Constants, EqualityWithinThreeUlps) {
  double const inf = std::numeric_limits<double>::infinity();
  CalibrationConstantsFunctionalTOF2 const self(1.25, 4e11, 2e-8, -3e-12, 0.5, 3);
  auto tof2 = [](double c0, double c1, double c2, double c3, double dm, int mode) {
    return boost::make_shared<CalibrationConstantsFunctionalTOF2>(c0, c1, c2, c3, dm, mode);
  };
  struct Case {
    char const* name;
    ICalibrationConstantsFunctionalPtr other;
    bool equal;
  };
  // The tolerance counts representable neighbours. Near 4e11 one ulp is about 6.1e-5, so the
  // factor 1 + 1e-14 moves c1 by about 0.004, some 65 ulps, and the records differ. A c3 of 0
  // against -3e-12 differs too, however small the absolute gap is.
  std::vector<Case> const cases{
      {"copy", tof2(1.25, 4e11, 2e-8, -3e-12, 0.5, 3), true},
      {"dm one ulp off", tof2(1.25, 4e11, 2e-8, -3e-12, std::nextafter(0.5, inf), 3), true},
      {"c3 one ulp off", tof2(1.25, 4e11, 2e-8, std::nextafter(-3e-12, inf), 0.5, 3), true},
      {"c1 off by 1e-14 relative", tof2(1.25, 4e11 * (1 + 1e-14), 2e-8, -3e-12, 0.5, 3), false},
      {"dm differs", tof2(1.25, 4e11, 2e-8, -3e-12, 0.6, 3), false},
      {"c3 differs", tof2(1.25, 4e11, 2e-8, 0, 0.5, 3), false},
      {"calibration mode differs", tof2(1.25, 4e11, 2e-8, -3e-12, 0.5, 4), false},
      {"empty", nullptr, false},
      {"first generation", boost::make_shared<CalibrationConstantsFunctionalTOF1>(1.25, 4e11, 2e-8, 3), false},
      // One-sided: a compensated record is compared from this side on its six TOF2 values only.
      {"compensated, same six values",
       boost::make_shared<CalibrationConstantsFunctionalTOF2TemperatureCompensation>(1.25, 4e11, 2e-8, -3e-12, 0.5,
                                                                                     std::vector<double>{30.0, 31.0},
                                                                                     std::vector<double>{1.0, 2.0}, 3),
       false},
  };
  for (Case const& c : cases) EXPECT_EQ(self.Equals(c.other), c.equal) << c.name;

  auto compensated = boost::make_shared<CalibrationConstantsFunctionalTOF2TemperatureCompensation>(
      1.25, 4e11, 2e-8, -3e-12, 0.5, std::vector<double>{30.0});
  // The calibration mode is among the compared values and no constructor argument above sets it,
  // so it has to be brought to self's 3 before the two can match.
  compensated->SetCalibMode(3);
  EXPECT_TRUE(self.Equals(compensated));
  // Asked from the other side, the compensated record rejects a plain one even though the six
  // shared values agree, so Equals is not symmetric here.
  EXPECT_FALSE(compensated->Equals(boost::make_shared<CalibrationConstantsFunctionalTOF2>(self)));
}

TEST(TOF2Constants, ReadingReturnsTheRestOfTheLine) {
  struct Case {
    char const* text;
    double c0, c1, c2, c3, dm;
    int mode;
    char const* rest;
    bool complete;
  };
  // The mode is cut towards zero, 6.7 to 6 and -1.9 to -1. The rest begins right after the last
  // character of the sixth number and ends before the next newline; later lines are dropped. A
  // number out of range counts as unreadable: 3e9 does not fit the int mode, and 1e999 does not
  // fit a double, so the 6 behind it is not read either.
  std::vector<Case> const cases{
      {"1 2 3 4 5 6.7 tail", 1, 2, 3, 4, 5, 6, " tail", true},
      {"1 2 3 4 5 -1.9", 1, 2, 3, 4, 5, -1, "", true},  // the sixth number ends the text: nothing is left
      {"1 2 3 4 5 6 ", 1, 2, 3, 4, 5, 6, " ", true},
      {"1 2 3 4 5 6 a\nb", 1, 2, 3, 4, 5, 6, " a", true},
      {"1 2 3 4 5 6\n7 8", 1, 2, 3, 4, 5, 6, "", true},
      // Damaged texts are reported; they leave zeros from the first unreadable value on and come
      // back whole.
      {"1 2 x 4 5 6", 1, 2, 0, 0, 0, 0, "1 2 x 4 5 6", false},
      {"1 2 3 4 5", 1, 2, 3, 4, 5, 0, "1 2 3 4 5", false},
      {"garbage", 0, 0, 0, 0, 0, 0, "garbage", false},
      {"1 2 3 4 5 3e9 tail", 1, 2, 3, 4, 5, 0, "1 2 3 4 5 3e9 tail", false},
      {"1 2 3 4 1e999 6", 1, 2, 3, 4, 0, 0, "1 2 3 4 1e999 6", false},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.text);
    // Every field starts at 9, a value no case expects, so a field the reader leaves untouched
    // shows up as a failure.
    CalibrationConstantsFunctionalTOF2 r(9, 9, 9, 9, 9, 9);
    ConstantsReadResult const result = r.DeserializeFromStringChecked(c.text);
    EXPECT_EQ(r.GetC0(), c.c0);
    EXPECT_EQ(r.GetC1(), c.c1);
    EXPECT_EQ(r.GetC2(), c.c2);
    EXPECT_EQ(r.GetC3(), c.c3);
    EXPECT_EQ(r.GetDM(), c.dm);
    EXPECT_EQ(r.GetCalibMode(), c.mode);
    // The rest alone does not tell success from failure: it is empty after a complete read that
    // uses up the text, and the whole input after a damaged one. Callers need the complete flag.
    EXPECT_EQ(result.rest, c.rest);
    EXPECT_EQ(result.complete, c.complete);
  }
}

TEST(TOF2Constants, ChainedReaderDoesNotReadConsumedNumbersAgain) {
  // Two records written one after the other on one line, the second read from the first's rest.
  std::string text;
  CalibrationConstantsFunctionalTOF2(1, 2, 3, 4, 5, 6).SerializeToString(text);
  CalibrationConstantsFunctionalTOF2(7, 8, 9, 10, 11, 12).SerializeToString(text);
  // Without the trailing space the 12 is the last character, so the second read leaves an empty
  // rest; with it the rest would be a single space.
  text.pop_back();  // the last number ends the text

  CalibrationConstantsFunctionalTOF2 first, second, third;
  std::string rest = first.DeserializeFromString(text);
  // The first rest begins with the space before the 7, which the second read has to skip.
  rest = second.DeserializeFromString(rest);
  EXPECT_EQ(second.GetC0(), 7.0);
  EXPECT_EQ(second.GetCalibMode(), 12);
  EXPECT_EQ(rest, "");
  EXPECT_FALSE(third.DeserializeFromStringChecked(rest).complete) << "nothing is left for a third record";
}
