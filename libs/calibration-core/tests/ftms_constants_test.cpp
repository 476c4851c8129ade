// The Fourier-transform constants records: the FTMS04 record (beta stored negated), the FTMS1356
// record (mode-dependent tilt), the FTMS physical record (raw origin and step per calibration and
// raw mode), their mode checks, equality, texts and the functional readers that take their modes
// from the physical part that follows them.

#include "calibration_test_support.hpp"
#include "model_test_support.hpp"

#include "constants/ftms/calibration_constants_functional_ftms04.hpp"
#include "constants/ftms/calibration_constants_functional_ftms1356.hpp"
#include "constants/ftms/calibration_constants_physical_ftms.hpp"
#include "constants/tof/calibration_constants_physical_tof.hpp"

#include <calibration-core/factories/ftms_constants_factory.hpp>

#include <boost/make_shared.hpp>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

using namespace qarn::calibration;
using namespace qarn::calibration::Constants;
using qarn::calibration::test::bitsOf;
using qarn::calibration::test::hasStackTrace;
using qarn::calibration::test::messageOf;

namespace {

double const kNaN = std::numeric_limits<double>::quiet_NaN();
double const kInf = std::numeric_limits<double>::infinity();
// The two records differ in when they check a mode. FTMS04 has a message for its setter alone,
// while FTMS1356 has one for the constructor and one for the setter, so a test can tell which
// check fired.
char const* const kFTMS04Mode = "CalibrationConstantsFunctionalFTMS04::SetCalibMode: Invalid FTMS mode: 0 or 4 are possible";
char const* const kFTMS1356Ctor = "CalibrationConstantsFunctionalFTMS1356 c'tor: Invalid FTMS Mode: 1, 3, 5 and 6 are valid";
char const* const kFTMS1356Mode = "CalibrationConstantsFunctionalFTMS1356::SetCalibMode: Invalid FTMS Mode: 1, 3, 5 and 6 are valid";

// Builds the message of the physical record, which names the operation that met the bad mode;
// unknownMode("GetA0", 7) therefore differs from unknownMode("GetA1", 7).
std::string unknownMode(char const* operation, int mode) {
  return std::string("CalibrationConstantsPhysicalFTMS::") + operation +
         "(): invalid calibration constants: icr mode unknown. Expected 0..6, but got " + std::to_string(mode);
}

}  // namespace

// Beta and A0 are two views of one value with opposite signs, and A1 is the high frequency, so a
// change through one name has to show under the other.
TEST(FTMS04Constants, DefaultsAndNegatedBeta) {
  CalibrationConstantsFunctionalFTMS04 const r;
  EXPECT_EQ(r.GetBeta(), 0.0);
  // -0.0 == 0.0 is true, so the comparison above cannot see the sign and signbit has to be asked.
  // The sign matters because it reaches the text as "-0".
  EXPECT_TRUE(std::signbit(r.GetBeta())) << "beta is -A0, so the default beta is -0";
  EXPECT_EQ(r.GetFrequencyHigh(), 1.0);
  EXPECT_EQ(r.GetA0(), 0.0);
  EXPECT_FALSE(std::signbit(r.GetA0()));
  EXPECT_EQ(r.GetA1(), 1.0);
  EXPECT_EQ(r.GetCalibMode(), 0);
  EXPECT_EQ(r.GetFTMSRawMode(), 0);
  EXPECT_EQ(r.GetStrategyID(), 3);
  EXPECT_FALSE(r.IsSpaceChargeCorrected());
  std::string text;
  r.SerializeToString(text);
  // Beta and the high frequency stand between two fixed-looking zeros, and neither mode is
  // written. The modes travel in the physical record's text.
  EXPECT_EQ(text, "0 -0 1 0 ");
  EXPECT_EQ(r.ToString(), "\tCalibrationConstantsFunctionalFTMS04[ \n\t\tbeta = -0, freq high = 1, calib mode = 0, ftms raw mode = 0\n\t] \n");

  CalibrationConstantsFunctionalFTMS04 s(2.5, 1000, 4, 2);
  EXPECT_EQ(s.GetA0(), -2.5);
  EXPECT_EQ(s.GetA1(), 1000.0);
  EXPECT_EQ(s.GetCalibMode(), 4);
  EXPECT_EQ(s.GetFTMSRawMode(), 2);
  s.SetA0(3);
  EXPECT_EQ(s.GetBeta(), -3.0);
  s.SetBeta(7);
  EXPECT_EQ(s.GetA0(), -7.0);
  s.SetFrequencyHigh(5);
  EXPECT_EQ(s.GetA1(), 5.0);

  // The factory overloads pass their arguments through, unchecked.
  EXPECT_EQ(createCalibrationConstantsFunctionalFTMS04(2.5, 1000)->GetCalibMode(), 0);
  // Mode 1 is refused by SetCalibMode but accepted here, so a record obtained from the factory can
  // hold a mode that its own setter would reject.
  EXPECT_EQ(createCalibrationConstantsFunctionalFTMS04(2.5, 1000, 1)->GetCalibMode(), 1);
  auto const full = createCalibrationConstantsFunctionalFTMS04(2.5, 1000, 4, 2);
  EXPECT_EQ(full->GetBeta(), 2.5);
  EXPECT_EQ(full->GetFTMSRawMode(), 2);
}

TEST(FTMS04Constants, CalibrationModeZeroOrFour) {
  for (int mode : {0, 4}) {
    CalibrationConstantsFunctionalFTMS04 r;
    r.SetCalibMode(mode);
    EXPECT_EQ(r.GetCalibMode(), mode);
  }
  // The records start at mode 4 rather than at the default 0, so a refused call that reset the
  // mode would be noticed.
  for (int mode : {1, 2, 5, 8, -4}) {
    CalibrationConstantsFunctionalFTMS04 r(1, 2, 4);
    EXPECT_EQ(messageOf<std::invalid_argument>([&] { r.SetCalibMode(mode); }), kFTMS04Mode) << mode;
    EXPECT_EQ(r.GetCalibMode(), 4) << mode;
  }
  // messageOf hands back the text alone, so the exception is caught here by hand to look for its
  // stack trace. FAIL() covers the case that nothing is thrown.
  try {
    CalibrationConstantsFunctionalFTMS04().SetCalibMode(1);
    FAIL();
  } catch (std::invalid_argument const& e) {
    EXPECT_TRUE(hasStackTrace(e));
  }
  EXPECT_EQ(CalibrationConstantsFunctionalFTMS04(2.5, 1000, 1).GetCalibMode(), 1) << "the constructor does not check";

  CalibrationConstantsFunctionalFTMS04 r(2.5, 1000, 4, 2);
  // The offset 123 has no effect on beta or the high frequency in this record; the call just takes
  // the raw mode from 2 to 0, as the comparison below confirms.
  r.AssimilateIndexOffset(123.0);
  EXPECT_EQ(r.GetFTMSRawMode(), 0);
  EXPECT_TRUE(r.Equals(boost::make_shared<CalibrationConstantsFunctionalFTMS04>(2.5, 1000, 4, 0)));
}

// Alpha, beta and the high frequency are also reachable as A2, A0 and A1. Beta keeps its sign
// here, unlike in FTMS04. The constructor derives the tilt from the mode, and afterwards the two
// are independent.
TEST(FTMS1356Constants, DefaultsModesAndTilt) {
  CalibrationConstantsFunctionalFTMS1356 const r;
  EXPECT_EQ(r.GetAlpha(), 0.0);
  EXPECT_EQ(r.GetBeta(), 0.0);
  EXPECT_EQ(r.GetFrequencyHigh(), 1.0);
  EXPECT_FALSE(r.GetTilt());
  EXPECT_EQ(r.GetCalibMode(), 1);
  EXPECT_EQ(r.GetFTMSRawMode(), 0);
  EXPECT_EQ(r.GetStrategyID(), 3);
  EXPECT_FALSE(r.IsSpaceChargeCorrected());
  EXPECT_EQ(r.GetA0(), 0.0);
  EXPECT_EQ(r.GetA1(), 1.0);
  EXPECT_EQ(r.GetA2(), 0.0);
  EXPECT_EQ(r.GetA1Square(), 1.0);
  EXPECT_EQ(r.ToString(),
            "\tCalibrationConstantsFunctionalFTMS1356[ \n\t\talpha = 0, beta = 0, freq high = 1, calib mode = 1, ftms raw mode = 0\t] \n");

  struct Case {
    int mode;
    int rawMode;
    bool tilt;
  };
  // Modes 3 and 6 start with the tilt set, 1 and 5 without. Raw mode 7 in the last entry shows
  // that the constructor does not limit the raw mode the way it limits the calibration mode.
  for (Case const& c : std::vector<Case>{{1, 0, false}, {3, 0, true}, {5, 0, false}, {6, 7, true}}) {
    CalibrationConstantsFunctionalFTMS1356 const s(2, 3, 4, c.mode, c.rawMode);
    EXPECT_EQ(s.GetAlpha(), 2.0);
    EXPECT_EQ(s.GetBeta(), 3.0);
    EXPECT_EQ(s.GetFrequencyHigh(), 4.0);
    EXPECT_EQ(s.GetA2(), 2.0) << "alpha is A2";
    EXPECT_EQ(s.GetA0(), 3.0) << "beta is A0";
    EXPECT_EQ(s.GetA1Square(), 16.0);
    EXPECT_EQ(s.GetTilt(), c.tilt) << c.mode;
    EXPECT_EQ(s.GetCalibMode(), c.mode);
    EXPECT_EQ(s.GetFTMSRawMode(), c.rawMode);
  }
  // 0 and 4, the two modes FTMS04 accepts, are both refused here, so a mode cannot be carried from
  // one kind of record to the other.
  for (int mode : {0, 2, 4, 7, -1}) {
    EXPECT_EQ(messageOf<std::invalid_argument>([&] { CalibrationConstantsFunctionalFTMS1356(2, 3, 4, mode); }), kFTMS1356Ctor) << mode;
    EXPECT_EQ(messageOf<std::invalid_argument>([&] { createCalibrationConstantsFunctionalFTMS1356(2, 3, 4, mode, 0); }),
              kFTMS1356Ctor)
        << "the factory passes the constructor's error through";
  }

  CalibrationConstantsFunctionalFTMS1356 s(2, 3, 4, 5);
  EXPECT_EQ(messageOf<std::invalid_argument>([&] { s.SetCalibMode(4); }), kFTMS1356Mode);
  EXPECT_EQ(s.GetCalibMode(), 5);
  // A record built with mode 3 would have the tilt set, but this one was built with mode 5 and
  // keeps its cleared tilt. Code that changes the mode has to set the tilt itself if it wants the
  // constructor's pairing.
  s.SetCalibMode(3);
  EXPECT_EQ(s.GetCalibMode(), 3);
  EXPECT_FALSE(s.GetTilt()) << "setting the mode leaves the tilt alone";
  s.SetTilt(true);
  EXPECT_TRUE(s.GetTilt());

  CalibrationConstantsFunctionalFTMS1356 t(2, 3, 4, 6, 9);
  // As in FTMS04, the offset's value leaves the coefficients alone and the raw mode goes back to
  // 0. Mode 6 implies the tilt in both records compared below, so the tilt has survived too.
  t.AssimilateIndexOffset(-5);
  EXPECT_EQ(t.GetFTMSRawMode(), 0);
  EXPECT_TRUE(t.Equals(boost::make_shared<CalibrationConstantsFunctionalFTMS1356>(2, 3, 4, 6, 0)));
}

// Equality allows rounding noise in the coefficients but none in the modes or the tilt. One ulp of
// 2.5 is a relative step of about 1.8e-16 and passes; a relative step of 1e-14 fails.
TEST(FTMSFunctionalConstants, Equality) {
  auto ftms04 = [](double beta, double high, int mode, int raw) {
    return boost::make_shared<CalibrationConstantsFunctionalFTMS04>(beta, high, mode, raw);
  };
  CalibrationConstantsFunctionalFTMS04 const self04(2.5, 1e6, 4, 1);
  struct Case {
    char const* name;
    ICalibrationConstantsFunctionalPtr other;
    bool equal;
  };
  // The FTMS1356 entry has beta -2.5 and the same high frequency, so its A0 and A1 agree with
  // those of self04, whose A0 is the negated 2.5. It still counts as different.
  std::vector<Case> const cases04{
      {"copy", ftms04(2.5, 1e6, 4, 1), true},
      {"beta one ulp off", ftms04(std::nextafter(2.5, 3.0), 1e6, 4, 1), true},
      {"frequency high off by 1e-14 relative", ftms04(2.5, 1e6 * (1 + 1e-14), 4, 1), false},
      {"raw mode differs", ftms04(2.5, 1e6, 4, 0), false},
      {"calibration mode differs", ftms04(2.5, 1e6, 0, 1), false},
      {"empty", nullptr, false},
      {"FTMS1356 record", boost::make_shared<CalibrationConstantsFunctionalFTMS1356>(0, -2.5, 1e6, 5, 1), false},
  };
  for (Case const& c : cases04) EXPECT_EQ(self04.Equals(c.other), c.equal) << "FTMS04: " << c.name;

  auto ftms1356 = [](double alpha, double beta, double high, int mode, int raw) {
    return boost::make_shared<CalibrationConstantsFunctionalFTMS1356>(alpha, beta, high, mode, raw);
  };
  CalibrationConstantsFunctionalFTMS1356 const self(-1e9, 2.5, 1e6, 5, 1);
  // Mode 5 leaves the tilt cleared on construction, so setting it by hand gives a record that
  // differs from self in the tilt and nothing else.
  auto tilted = ftms1356(-1e9, 2.5, 1e6, 5, 1);
  tilted->SetTilt(true);
  std::vector<Case> const cases1356{
      {"copy", ftms1356(-1e9, 2.5, 1e6, 5, 1), true},
      {"alpha one ulp off", ftms1356(std::nextafter(-1e9, 0.0), 2.5, 1e6, 5, 1), true},
      {"beta off by 1e-14 relative", ftms1356(-1e9, 2.5 * (1 + 1e-14), 1e6, 5, 1), false},
      {"raw mode differs", ftms1356(-1e9, 2.5, 1e6, 5, 0), false},
      {"calibration mode differs", ftms1356(-1e9, 2.5, 1e6, 1, 1), false},
      {"tilt differs", tilted, false},
      {"empty", nullptr, false},
      {"FTMS04 record", ftms04(-2.5, 1e6, 4, 1), false},
  };
  for (Case const& c : cases1356) EXPECT_EQ(self.Equals(c.other), c.equal) << "FTMS1356: " << c.name;
  // Alpha is NaN on both sides and the other values agree, yet the records are unequal, so a
  // record holding NaN cannot be found again by comparison.
  EXPECT_FALSE(CalibrationConstantsFunctionalFTMS1356(kNaN, 0, 1, 1).Equals(ftms1356(kNaN, 0, 1, 1, 0)));
}

TEST(FTMSFunctionalConstantsText, WrittenAtEighteenDigits) {
  // Starting with "head " shows that the writer appends to the string and does not replace it.
  std::string text = "head ";
  // 17 significant digits are enough to restore a double exactly, so 18 lose nothing; 0.1 comes
  // out as 0.100000000000000006. Modes 4 and 1 do not appear in the text.
  CalibrationConstantsFunctionalFTMS04(0.1, 123456.789012345678, 4, 1).SerializeToString(text);
  EXPECT_EQ(text, "head 0 0.100000000000000006 123456.789012345675 0 ");

  // The FTMS1356 record writes its frequencies at 18 digits too, not at the stream's default 6.
  text.clear();
  CalibrationConstantsFunctionalFTMS1356(1.23456789, 2, 3, 1).SerializeToString(text);
  EXPECT_EQ(text, "1.23456788999999989 2 3 0 ");
  text.clear();
  // The last word is the tilt: 1 here because mode 6 sets it, 0 in the text before, which was
  // written for mode 1.
  CalibrationConstantsFunctionalFTMS1356(-2.5e-7, 0.1, 987654.321, 6).SerializeToString(text);
  EXPECT_EQ(text, "-2.49999999999999989e-07 0.100000000000000006 987654.320999999996 1 ");
}

// The functional part has no words for its modes, so its reader looks ahead at the first three
// ints of the physical part, which are size, calibration mode and raw mode. It does not consume
// them, because the physical reader needs them again.
TEST(FTMSFunctionalConstantsText, ReadersTakeTheirModesFromThePhysicalPartThatFollows) {
  CalibrationConstantsFunctionalFTMS04 r04;
  // The record's own words are "0 2.5 1000 0". Of the words after them, 17 is the size, 4 the
  // calibration mode and 2 the raw mode.
  ConstantsReadResult r = r04.DeserializeFromStringChecked("0 2.5 1000 0 17 4 2 3.5 0.25\nnext line");
  EXPECT_EQ(r04.GetBeta(), 2.5);
  EXPECT_EQ(r04.GetFrequencyHigh(), 1000.0);
  EXPECT_EQ(r04.GetCalibMode(), 4);
  EXPECT_EQ(r04.GetFTMSRawMode(), 2);
  EXPECT_EQ(r.rest, " 17 4 2 3.5 0.25") << "the physical part stays in the rest, up to the line break";
  EXPECT_TRUE(r.complete);

  // A mode the record refuses: the coefficients are already stored, the modes are not.
  CalibrationConstantsFunctionalFTMS04 bad(9, 9, 0, 3);
  // Mode 1 is refused before the raw mode is stored, so the 2 in the text does not replace the old
  // 3. After such an exception the object holds new coefficients together with its old modes.
  EXPECT_EQ(messageOf<std::invalid_argument>([&] { bad.DeserializeFromString("0 2.5 1000 0 17 1 2"); }), kFTMS04Mode);
  EXPECT_EQ(bad.GetBeta(), 2.5);
  EXPECT_EQ(bad.GetFrequencyHigh(), 1000.0);
  EXPECT_EQ(bad.GetCalibMode(), 0);
  EXPECT_EQ(bad.GetFTMSRawMode(), 3);

  CalibrationConstantsFunctionalFTMS1356 r1356(9, 9, 9, 3, 9);
  // The first four words are alpha, beta, the high frequency and the tilt; mode 5 and raw mode 2
  // come from the physical part behind them.
  r = r1356.DeserializeFromStringChecked("1 2 3 1 7 5 2 100 300\nnext");
  EXPECT_EQ(r1356.GetAlpha(), 1.0);
  EXPECT_EQ(r1356.GetBeta(), 2.0);
  EXPECT_EQ(r1356.GetFrequencyHigh(), 3.0);
  EXPECT_TRUE(r1356.GetTilt());
  EXPECT_EQ(r1356.GetCalibMode(), 5);
  EXPECT_EQ(r1356.GetFTMSRawMode(), 2);
  EXPECT_EQ(r.rest, " 7 5 2 100 300");

  CalibrationConstantsFunctionalFTMS1356 two;
  two.DeserializeFromString("1 2 3 2 7 5 2 100 300");
  EXPECT_FALSE(two.GetTilt()) << "only the word 1 sets the tilt";

  // Mode 6 sets the tilt on construction, so finding it cleared afterwards proves that the text's
  // 0 was stored although mode 4 was then refused.
  CalibrationConstantsFunctionalFTMS1356 refused(9, 9, 9, 6, 8);
  EXPECT_EQ(messageOf<std::invalid_argument>([&] { refused.DeserializeFromString("1 2 3 0 7 4 2 100 300"); }), kFTMS1356Mode);
  EXPECT_EQ(refused.GetAlpha(), 1.0);
  EXPECT_FALSE(refused.GetTilt()) << "tilt stored before the mode check";
  EXPECT_EQ(refused.GetCalibMode(), 6);
  EXPECT_EQ(refused.GetFTMSRawMode(), 8);
}

TEST(FTMSFunctionalConstantsText, TooLittleTextLeavesNoUndefinedValueAndThrowsNothing) {
  struct Case {
    char const* text;
    double beta, high;
    // Tells the two kinds of shortage apart. If the record's own four words are bad, the whole
    // text comes back; if just the physical part is short, what follows the fourth word comes
    // back, with its leading space.
    char const* rest;
  };
  // The modes stay as they were whenever the physical part's three ints are not all there; a
  // coefficient that cannot be read becomes 0 with the ones after it.
  std::vector<Case> const cases{
      {"0 2.5 1000 0", 2.5, 1000, ""},             // the fourth value ends the text: empty rest
      {"0 2.5 1000 0 ", 2.5, 1000, " "},           // the record's own text alone
      {"0 2.5 1000 0 17 4", 2.5, 1000, " 17 4"},   // the physical part cut short
      {"0 2.5 1000 0 x 4 2", 2.5, 1000, " x 4 2"},
      {"0 2.5", 2.5, 0, "0 2.5"},                  // the record's part cut short: text returned whole
      {"0 2.5 abc 0 17 4 2", 2.5, 0, "0 2.5 abc 0 17 4 2"},
      {"", 0, 0, ""},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.text);
    // The starting values 9, 9, 4 and 3 differ from what the texts could leave behind, so a kept
    // value can be told from one that was read or zeroed.
    CalibrationConstantsFunctionalFTMS04 r04(9, 9, 4, 3);
    ConstantsReadResult r;
    ASSERT_NO_THROW(r = r04.DeserializeFromStringChecked(c.text));
    // A record whose own words were read in full still counts as incomplete when the physical ints
    // are absent, because its modes could not be set.
    EXPECT_FALSE(r.complete);
    EXPECT_EQ(r.rest, c.rest);
    EXPECT_EQ(r04.GetBeta(), c.beta);
    EXPECT_EQ(r04.GetFrequencyHigh(), c.high);
    EXPECT_EQ(r04.GetCalibMode(), 4);
    EXPECT_EQ(r04.GetFTMSRawMode(), 3);

    // The FTMS1356 record reads the same layout (beta second, frequency high third); a mode 0 in
    // its place would be refused, so keeping the record's own mode matters here.
    CalibrationConstantsFunctionalFTMS1356 r1356(9, 9, 9, 5, 3);
    ASSERT_NO_THROW(r = r1356.DeserializeFromStringChecked(c.text));
    EXPECT_FALSE(r.complete);
    EXPECT_EQ(r.rest, c.rest);
    EXPECT_EQ(r1356.GetBeta(), c.beta);
    EXPECT_EQ(r1356.GetFrequencyHigh(), c.high);
    EXPECT_EQ(r1356.GetCalibMode(), 5);
    EXPECT_EQ(r1356.GetFTMSRawMode(), 3);
  }
}

// Writes the functional and the physical record into one line and reads them back in the same
// order, with 300 rounds over many different doubles.
TEST(FTMSFunctionalConstantsText, ChainedWithThePhysicalPartTheyReadBackIdentically) {
  std::vector<double> const pool = test::finiteDoubles(2000);
  // The fixed seed gives the same engine sequence on each run, and the failure messages print the
  // line that was being read.
  std::mt19937_64 rng(5);
  std::uniform_int_distribution<std::size_t> pick(0, pool.size() - 1);
  std::uniform_int_distribution<int> ints(-100000, 100000);
  // C++ does not fix the order in which function arguments are evaluated, so which draw lands in
  // which parameter may depend on the compiler. The checks compare with the built objects and not
  // with the draws, so this does no harm.
  auto any = [&] { return pool[pick(rng)]; };
  int const modes1356[] = {1, 3, 5, 6};
  for (int round = 0; round < 300; ++round) {
    CalibrationConstantsPhysicalFTMS physical(any(), any(), ints(rng));
    CalibrationConstantsFunctionalFTMS04 const f04(any(), any(), round % 2 == 0 ? 0 : 4, ints(rng));
    // The physical record has to take over the modes before it is written, since its words are the
    // sole place where the functional reader finds them. Without this step back04 would pick up
    // unrelated modes.
    physical.SetCalibMode(f04.GetCalibMode());
    physical.SetFTMSRawMode(f04.GetFTMSRawMode());
    std::string line;
    f04.SerializeToString(line);
    physical.SerializeToString(line);
    CalibrationConstantsFunctionalFTMS04 back04;
    CalibrationConstantsPhysicalFTMS physicalBack;
    ConstantsReadResult r = back04.DeserializeFromStringChecked(line);
    ASSERT_TRUE(r.complete) << line;
    // The rest returned by the functional reader is the input of the physical one, so the order of
    // reading has to match the order of writing. What remains in the end is the single space the
    // writer puts after the width.
    r = physicalBack.DeserializeFromStringChecked(r.rest);
    ASSERT_TRUE(r.complete) << line;
    EXPECT_EQ(r.rest, " ");
    // Comparing bits is stricter than Equals: it tells -0 from 0 and does not forgive one ulp.
    EXPECT_EQ(bitsOf(back04.GetBeta()), bitsOf(f04.GetBeta())) << line;
    EXPECT_EQ(bitsOf(back04.GetFrequencyHigh()), bitsOf(f04.GetFrequencyHigh())) << line;
    EXPECT_TRUE(back04.Equals(boost::make_shared<CalibrationConstantsFunctionalFTMS04>(f04))) << line;
    EXPECT_EQ(bitsOf(physicalBack.GetFrequencyLow()), bitsOf(physical.GetFrequencyLow())) << line;
    EXPECT_EQ(bitsOf(physicalBack.GetFrequencyWidth()), bitsOf(physical.GetFrequencyWidth())) << line;
    EXPECT_EQ(physicalBack.GetSize(), physical.GetSize());

    CalibrationConstantsFunctionalFTMS1356 f1356(any(), any(), any(), modes1356[round % 4], ints(rng));
    // Overrides the tilt derived from the mode. Since 3 and 4 have no common factor, twelve rounds
    // meet the four modes both with and without tilt; round 1, for example, has mode 3 without it.
    f1356.SetTilt(round % 3 == 0);
    physical.SetCalibMode(f1356.GetCalibMode());
    physical.SetFTMSRawMode(f1356.GetFTMSRawMode());
    // The writers append, so without this the FTMS04 text would still stand in front and be read
    // first.
    line.clear();
    f1356.SerializeToString(line);
    physical.SerializeToString(line);
    CalibrationConstantsFunctionalFTMS1356 back1356;
    r = back1356.DeserializeFromStringChecked(line);
    ASSERT_TRUE(r.complete) << line;
    EXPECT_EQ(bitsOf(back1356.GetAlpha()), bitsOf(f1356.GetAlpha())) << line;
    EXPECT_EQ(bitsOf(back1356.GetBeta()), bitsOf(f1356.GetBeta())) << line;
    EXPECT_EQ(bitsOf(back1356.GetFrequencyHigh()), bitsOf(f1356.GetFrequencyHigh())) << line;
    EXPECT_TRUE(back1356.Equals(boost::make_shared<CalibrationConstantsFunctionalFTMS1356>(f1356))) << line;
  }
}

TEST(FTMSPhysicalConstants, RawOriginAndStepByMode) {
  CalibrationConstantsPhysicalFTMS const zero;
  EXPECT_EQ(zero.GetA0(), 0.0);
  EXPECT_EQ(zero.GetA1(), 0.0);
  std::string text;
  zero.SerializeToString(text);
  EXPECT_EQ(text, "0 0 0 0 0 ");

  struct Case {
    int mode;
    int rawMode;
    double a0, a1;
  };
  // With low 100, width 300 and size 4 the origin is 100 + 300 = 400. The step is -300 / (4 - 1) =
  // -100 in modes 0, 1 and 3, and -300 / 4 = -75 in modes 4, 5 and 6. Raw mode 1 leaves the low
  // frequency out of the origin, giving 300, and mode 2 yields the plain index with origin 0 and
  // step 1.
  std::vector<Case> const cases{
      {0, 0, 400, -100}, {1, 0, 400, -100}, {3, 0, 400, -100}, {4, 0, 400, -75}, {5, 0, 400, -75}, {6, 0, 400, -75},
      {0, 1, 300, -100}, {4, 1, 300, -75},  {0, 2, 400, -100}, {2, 0, 0, 1},     {2, 1, 0, 1},
  };
  for (Case const& c : cases) {
    CalibrationConstantsPhysicalFTMS p(100, 300, 4);
    p.SetCalibMode(c.mode);
    p.SetFTMSRawMode(c.rawMode);
    EXPECT_EQ(p.GetA0(), c.a0) << "mode " << c.mode << " raw mode " << c.rawMode;
    EXPECT_EQ(p.GetA1(), c.a1) << "mode " << c.mode << " raw mode " << c.rawMode;
  }
  // Mode 0: index 0 at the top frequency, index size - 1 at the bottom; mode 4: index size there.
  CalibrationConstantsPhysicalFTMS p(100, 300, 4);
  EXPECT_EQ(p.GetA0() + 3 * p.GetA1(), 100.0);
  p.SetCalibMode(4);
  EXPECT_EQ(p.GetA0() + 4 * p.GetA1(), 100.0);

  for (int mode : {7, -1}) {
    CalibrationConstantsPhysicalFTMS q(100, 300, 4);
    // The setter takes an out-of-range mode without complaint; the error appears once a value that
    // depends on the mode is needed.
    q.SetCalibMode(mode);
    EXPECT_EQ(messageOf<std::invalid_argument>([&] { q.GetA0(); }), unknownMode("GetA0", mode));
    EXPECT_EQ(messageOf<std::invalid_argument>([&] { q.GetA1(); }), unknownMode("GetA1", mode));
    // Printing includes a0 and a1, so even a log line throws for a bad mode, and the message names
    // GetA0 because that is asked first.
    EXPECT_EQ(messageOf<std::invalid_argument>([&] { q.ToString(); }), unknownMode("GetA0", mode));
    EXPECT_EQ(messageOf<std::invalid_argument>([&] { q.AssimilateIndexOffset(2); }), unknownMode("AssimilateIndexOffset", mode));
    EXPECT_EQ(q.GetFrequencyLow(), 100.0) << "a refused fold changes nothing";
  }

  EXPECT_EQ(CalibrationConstantsPhysicalFTMS(100, 300, 4).ToString(),
            "\tCalibrationConstantsPhysicalFTMS[ \n\t\tfreq low = 100, freq width = 300, size = 4\n\t\tcalib mode = 0, ftms raw mode = 0\n"
            "\t\ta0 = 400, a1 = -100\n\t] \n");
  auto const made = createCalibrationConstantsPhysicalFTMS(100, 300, 4);
  EXPECT_EQ(made->GetFrequencyLow(), 100.0);
  EXPECT_EQ(made->GetFrequencyWidth(), 300.0);
  EXPECT_EQ(made->GetSize(), 4);
  EXPECT_EQ(made->GetCalibMode(), 0);
}

// Folding moves an index offset into the low frequency, so that index i afterwards gives what i +
// offset gave before. Example: in mode 0 the origin 400 becomes 400 - 100 * 2 = 200, and with
// width 300 the new low is -100.
TEST(FTMSPhysicalConstants, FoldingTheIndexOffsetKeepsEveryRawValue) {
  struct Case {
    int mode;
    int rawMode;
    double offset;
    double newLow;
    int newRawMode;
  };
  // In the second entry raw mode 1 has origin 300, and 300 - 200 = 100. Raw mode 0 adds low to the
  // width, so low has to be -200 to reach the same 100, which is why the raw mode is reset along
  // with it.
  std::vector<Case> const cases{
      {0, 0, 2, -100, 0}, {0, 1, 2, -200, 0}, {4, 0, 2, -50, 0}, {5, 1, -4, 300, 0}, {2, 1, 2, 0, 1}, {2, 0, 2, 100, 0},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(::testing::Message() << "mode " << c.mode << " raw mode " << c.rawMode);
    CalibrationConstantsPhysicalFTMS p(100, 300, 4);
    p.SetCalibMode(c.mode);
    p.SetFTMSRawMode(c.rawMode);
    // Origin and step have to be taken before the fold, as they are the reference for the raw
    // values afterwards.
    double const a0 = p.GetA0();
    double const a1 = p.GetA1();
    p.AssimilateIndexOffset(c.offset);
    EXPECT_EQ(p.GetFrequencyLow(), c.newLow);
    EXPECT_EQ(p.GetFTMSRawMode(), c.newRawMode);
    EXPECT_EQ(p.GetA1(), a1);
    // Mode 2 has the fixed origin 0 and step 1, so its raw values cannot take up an offset and the
    // comparison does not apply.
    if (c.mode != 2) {
      for (int i = -3; i < 10; ++i) EXPECT_DOUBLE_EQ(p.GetA0() + p.GetA1() * i, a0 + a1 * (i + c.offset)) << i;
    }
  }

  struct Adapt {
    double x, y, low;
  };
  // The smaller of the two arguments becomes the low frequency, in whichever order they come, and
  // the width stays. With NaN as y the comparison x > y is false, so x is kept.
  for (Adapt const& a : std::vector<Adapt>{{500, 200, 200}, {200, 500, 200}, {5, kNaN, 5}}) {
    CalibrationConstantsPhysicalFTMS p(100, 300, 4);
    p.AdaptRawIndexTransform(a.x, a.y);
    EXPECT_EQ(p.GetFrequencyLow(), a.low) << a.x << " " << a.y;
    EXPECT_EQ(p.GetFrequencyWidth(), 300.0);
  }
  CalibrationConstantsPhysicalFTMS p(100, 300, 4);
  p.AdaptRawIndexTransform(kNaN, 5);
  EXPECT_TRUE(std::isnan(p.GetFrequencyLow())) << "x unless x > y";
}

TEST(FTMSPhysicalConstants, Equality) {
  CalibrationConstantsPhysicalFTMS const self(100, 300, 4);
  auto other = [](double low, double width, int size, int mode, int raw) {
    auto p = boost::make_shared<CalibrationConstantsPhysicalFTMS>(low, width, size);
    p->SetCalibMode(mode);
    p->SetFTMSRawMode(raw);
    return p;
  };
  // The tolerance is the same as for the functional records: one ulp passes, a relative step of
  // 1e-14 does not. Size and both modes have to match exactly.
  EXPECT_TRUE(self.Equals(other(std::nextafter(100.0, 101.0), 300, 4, 0, 0)));
  EXPECT_FALSE(self.Equals(other(100, 300 * (1 + 1e-14), 4, 0, 0)));
  EXPECT_FALSE(self.Equals(other(100, 300, 5, 0, 0)));
  EXPECT_FALSE(self.Equals(other(100, 300, 4, 4, 0)));
  EXPECT_FALSE(self.Equals(other(100, 300, 4, 0, 1)));
  // 400 and -100 are the origin and step that self yields, yet a record of another kind is not
  // equal.
  EXPECT_FALSE(self.Equals(boost::make_shared<CalibrationConstantsPhysicalTOF>(400, -100)));
  EXPECT_FALSE(self.Equals(ICalibrationConstantsPhysicalPtr()));
  CalibrationConstantsPhysicalFTMS const infinite(kInf, 300, 4);
  EXPECT_FALSE(infinite.Equals(other(kInf, 300, 4, 0, 0))) << "two infinities do not compare equal";
}

TEST(FTMSPhysicalConstantsText, ReadingReturnsTheRestOfTheLine) {
  std::string text;
  CalibrationConstantsPhysicalFTMS q(0.1, 300, 4);
  q.SetCalibMode(5);
  q.SetFTMSRawMode(1);
  q.SerializeToString(text);
  // The order is size, calibration mode, raw mode, low frequency, width. The three ints come
  // first, which is what lets the functional readers find the modes.
  EXPECT_EQ(text, "4 5 1 0.100000000000000006 300 ");

  struct Case {
    char const* text;
    int size, mode, raw;
    double low, width;
    char const* rest;
    bool complete;
  };
  // Reading stops at the first bad word, and that field and the ones after it become 0. In "4 5.5
  // 1 100 300" the int reader takes 5 and stops at ".5", so the raw mode fails next. 99999999999
  // does not fit an int and leaves size 0. An incomplete text comes back whole.
  std::vector<Case> const cases{
      {"4 0 0 100 300 further words\nnext", 4, 0, 0, 100, 300, " further words", true},
      {"4 0 0 100 300 ", 4, 0, 0, 100, 300, " ", true},
      // The width ends the text: the rest is empty, not the whole text again.
      {"4 0 0 100 300", 4, 0, 0, 100, 300, "", true},
      {"4 0 0 100 300\nnext", 4, 0, 0, 100, 300, "", true},
      {"4 5 1 100", 4, 5, 1, 100, 0, "4 5 1 100", false},
      {"4 5.5 1 100 300", 4, 5, 0, 0, 0, "4 5.5 1 100 300", false},
      {"99999999999 0 0 1 2", 0, 0, 0, 0, 0, "99999999999 0 0 1 2", false},
      {"", 0, 0, 0, 0, 0, "", false},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.text);
    CalibrationConstantsPhysicalFTMS p(9, 9, 9);
    // Starting from 9 makes leftovers visible: where a case expects mode 0, the reader must have
    // overwritten the old value.
    p.SetCalibMode(9);
    ConstantsReadResult const r = p.DeserializeFromStringChecked(c.text);
    EXPECT_EQ(p.GetSize(), c.size);
    EXPECT_EQ(p.GetCalibMode(), c.mode);
    EXPECT_EQ(p.GetFTMSRawMode(), c.raw);
    EXPECT_EQ(p.GetFrequencyLow(), c.low);
    EXPECT_EQ(p.GetFrequencyWidth(), c.width);
    EXPECT_EQ(r.rest, c.rest);
    EXPECT_EQ(r.complete, c.complete);
  }
}
