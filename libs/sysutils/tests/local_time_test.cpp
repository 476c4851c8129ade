/*
 * Checks the conversion between local date-times and ISO extended text, in both directions, and
 * the current local time. Writing starts from a UTC time and a zone and prints wall time plus
 * offset; reading turns the text back into UTC and a zone with that fixed offset. The option
 * number selects the layout: 0 and 2 put a space between date and time, 1 and 5 a 'T', while 2
 * prints six fraction digits, 5 three, and 0 and 1 none. The tests of the current time change TZ
 * for the whole process and restore it afterwards.
 */
#include <qarn/sys/local_time.hpp>

#include <boost/date_time/local_time/local_time.hpp>
#include <boost/date_time/posix_time/posix_time.hpp>
#include <boost/make_shared.hpp>
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <regex>
#include <stdexcept>
#include <string>

namespace {

using boost::gregorian::date;
using boost::local_time::local_date_time;
using boost::local_time::posix_time_zone;
using boost::local_time::time_zone_ptr;
using boost::posix_time::hours;
using boost::posix_time::milliseconds;
using boost::posix_time::minutes;
using boost::posix_time::ptime;
using boost::posix_time::seconds;
using Option = qarn::sys::local_time::FormatOption::type;

// The cast lets the tests pass numbers that are no valid option, such as 6 and -2.
Option opt(int value) {
  return static_cast<Option>(value);
}

time_zone_ptr zone(const char* text) {
  return boost::make_shared<posix_time_zone>(text);
}

// The time passed in is UTC; local_date_time derives the wall time from the zone.
std::string write(const ptime& utc, const time_zone_ptr& z, int option) {
  return qarn::sys::local_time::toIsoExtendedString(local_date_time(utc, z), opt(option));
}

// Returns the message of whatever standard exception reading raises. Without one, the text in
// parentheses matches no expected message, so the comparison fails visibly.
std::string errorOf(const std::string& text, int option) {
  try {
    qarn::sys::local_time::fromIsoExtendedString(text, opt(option));
  } catch (const std::exception& e) {
    return e.what();
  }
  return "(no error)";
}

// 02:04:05.123 in UTC, which is 03:04:05.123 on a clock at +01:00.
const ptime utcSample(date(2020, 1, 2), hours(2) + minutes(4) + seconds(5) + milliseconds(123));

TEST(LocalIsoWrite, WallTimeAndOffset) {
  EXPECT_EQ(write(utcSample, zone("+01:00"), 5), "2020-01-02T03:04:05.123+01:00");
  EXPECT_EQ(write(utcSample, zone("+01:00"), 0), "2020-01-02 03:04:05+01:00");
  EXPECT_EQ(write(utcSample, zone("+01:00"), 2), "2020-01-02 03:04:05.123000+01:00");
  // A null zone is written as UTC with an explicit "+00:00".
  EXPECT_EQ(write(utcSample, time_zone_ptr(), 5), "2020-01-02T02:04:05.123+00:00");
  // 02:04 less 3:30 falls on the previous day, at 22:34.
  EXPECT_EQ(write(utcSample, zone("-03:30"), 1), "2020-01-01T22:34:05-03:30");
  // The minus sign must survive although the hour part of the offset is zero.
  EXPECT_EQ(write(utcSample, zone("-00:30"), 1), "2020-01-02T01:34:05-00:30");
  // A zone with daylight saving adds its saving offset in summer.
  const time_zone_ptr summer = zone("CET+01CEST+01,M3.5.0/02:00,M10.5.0/03:00");
  // The second +01 in the zone text is the summer saving, added to the base offset: 12:00 UTC plus
  // 1 plus 1 is 14:00, written with +02:00. In January only the base hour applies.
  EXPECT_EQ(write(ptime(date(2020, 7, 1), hours(12)), summer, 1), "2020-07-01T14:00:00+02:00");
  EXPECT_EQ(write(ptime(date(2020, 1, 1), hours(12)), summer, 1), "2020-01-01T13:00:00+01:00");
}

TEST(LocalIsoWrite, SpecialsAndOptions) {
  // Special values are written as bare words, with no offset even when a zone is present.
  EXPECT_EQ(write(ptime(boost::date_time::not_a_date_time), zone("+01:00"), 5), "not-a-date-time");
  EXPECT_EQ(write(ptime(boost::date_time::neg_infin), time_zone_ptr(), 0), "-infinity");
  EXPECT_EQ(write(ptime(boost::date_time::pos_infin), zone("+01:00"), 1), "+infinity");
  for (int option : {6, -2}) {
    try {
      write(utcSample, zone("+01:00"), option);
      ADD_FAILURE() << option;
    } catch (const std::runtime_error& e) {
      EXPECT_EQ(std::string(e.what()), "Invalid format option (value: " + std::to_string(option) + ")");
    }
    // Reading refuses the same option numbers with the same text, although the date-time string
    // itself is well formed.
    EXPECT_EQ(errorOf("2020-01-02T03:04:05.123+01:00", option),
              "Invalid format option (value: " + std::to_string(option) + ")");
  }
}

TEST(LocalIsoRead, OffsetsGiveUtcAndAFixedZone) {
  struct Case {
    const char* text;
    int option;
    ptime utc;
    boost::posix_time::time_duration offset;
  };
  // UTC is wall time minus offset: 03:04:05 at -00:30 gives 03:34:05, and 00:30 at +14:00 falls on
  // the day before, at 10:30. Hour 24 means midnight at the end of the day, so 24:00 on 2 January
  // at -12:00 is noon on 3 January. Leading blanks are skipped, and text after the offset is
  // accepted if a blank separates it.
  const Case cases[] = {
      {"2020-01-02T03:04:05.123+01:00", 5, utcSample, hours(1)},
      {"  2020-01-02 03:04:05+00:00 tail", 0, ptime(date(2020, 1, 2), hours(3) + minutes(4) + seconds(5)), hours(0)},
      {"2020-01-02T03:04:05-00:30", 1, ptime(date(2020, 1, 2), hours(3) + minutes(34) + seconds(5)), -minutes(30)},
      {"2020-01-02T03:04:05-05:30", 1, ptime(date(2020, 1, 2), hours(8) + minutes(34) + seconds(5)),
       -(hours(5) + minutes(30))},
      {"2020-01-02T00:30:00+14:00", 1, ptime(date(2020, 1, 1), hours(10) + minutes(30)), hours(14)},
      {"2020-01-02T24:00:00-12:00", 1, ptime(date(2020, 1, 3), hours(12)), -hours(12)},
  };
  for (const auto& c : cases) {
    const local_date_time result = qarn::sys::local_time::fromIsoExtendedString(c.text, opt(c.option));
    EXPECT_EQ(result.utc_time(), c.utc) << c.text;
    // Must stop the test on failure, because the next lines dereference the zone.
    ASSERT_TRUE(result.zone()) << c.text;
    EXPECT_EQ(result.zone()->base_utc_offset(), c.offset) << c.text;
    // The text carries one offset and no rule for changing it, so the zone cannot have daylight
    // saving.
    EXPECT_FALSE(result.zone()->has_dst());
  }
  const std::string text = "2020-01-02T03:04:05.123+01:00";
  EXPECT_EQ(qarn::sys::local_time::toIsoExtendedString(qarn::sys::local_time::fromIsoExtendedString(text, opt(5)),
                                                       opt(5)),
            text);
}

TEST(LocalIsoRead, SpecialWordsHaveANullZone) {
  // The words are matched without regard to case, and blanks around them are ignored.
  const local_date_time nadt = qarn::sys::local_time::fromIsoExtendedString(" Not-A-Date-Time ", opt(5));
  EXPECT_TRUE(nadt.utc_time().is_not_a_date_time());
  EXPECT_FALSE(nadt.zone());
  const local_date_time max = qarn::sys::local_time::fromIsoExtendedString("maximum-date-time", opt(0));
  EXPECT_EQ(max.utc_time(), ptime(boost::date_time::max_date_time));
  EXPECT_TRUE(qarn::sys::local_time::fromIsoExtendedString("-INFINITY", opt(0)).utc_time().is_neg_infinity());
}

TEST(LocalIsoRead, ErrorTexts) {
  struct Case {
    const char* text;
    int option;
    const char* message;
  };
  // Hours are limited by sign, up to 14 east and 12 west, so +15:00 and -13:00 fail in the hour
  // check. +14:30 passes because 14 and 30 are each valid, and is refused only when the zone is
  // built from the total. Text directly after the offset is an error, unlike text after a blank.
  // The separator and the fraction must fit the option: 1 rejects a blank before the time, and 5
  // requires a fraction.
  const Case cases[] = {
      {"+infinityx", 0, "string parser failure: Invalid special local date-time value: Non-whitespace end characters"},
      {"2020-01-02T03:04:05", 1, "string parser failure: Invalid local date-time value: Missing UTC offset"},
      {"2020-01-02T03:04:05Z", 1, "string parser failure: Invalid sign in UTC offset"},
      {"2020-01-02T03:04:05 +01:00", 1, "string parser failure: Invalid sign in UTC offset"},
      {"2020-01-02T03:04:05+0100", 1, "string parser failure: Invalid hour-minute separator in UTC offset"},
      {"2020-01-02T03:04:05+15:00", 1, "string parser failure: Invalid hour in UTC offset"},
      {"2020-01-02T03:04:05-13:00", 1, "string parser failure: Invalid hour in UTC offset"},
      {"2020-01-02T03:04:05+1:00", 1, "string parser failure: Invalid hour in UTC offset"},
      {"2020-01-02T03:04:05+01", 1, "string parser failure: Invalid hour in UTC offset"},
      {"2020-01-02T03:04:05+01:60", 1, "string parser failure: Invalid minute in UTC offset"},
      {"2020-01-02T03:04:05+01:0", 1, "string parser failure: Invalid minute in UTC offset"},
      {"2020-01-02T03:04:05+01:00x", 1,
       "string parser failure: Invalid local date-time value: Non-whitespace end characters"},
      {"2020-01-02T03:04:05+01:000", 1,
       "string parser failure: Invalid local date-time value: Non-whitespace end characters"},
      {"2020-01-02 03:04:05+01:00", 1, "string parser failure: Invalid date-time separator"},
      {"2020-02-30T03:04:05+01:00", 1, "string parser failure: Day of month in date is not valid for year"},
      {"2020-01-02T03:04:05+01:00", 5, "string parser failure: Invalid fractional separator in time"},
      {"", 0, "string parser failure: Invalid year in date"},
      // The field checks let these through; building the zone refuses them.
      {"2020-01-02T03:04:05+14:30", 1, "Offset out of range: 14:30:00"},
      {"2020-01-02T03:04:05-12:30", 1, "Offset out of range: -12:30:00"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(errorOf(c.text, c.option), c.message) << c.text;
  }
  // This failure has its own exception type, which callers can tell from a parser error by more
  // than the text.
  EXPECT_THROW(qarn::sys::local_time::fromIsoExtendedString("2020-01-02T03:04:05+14:30", opt(1)), std::out_of_range);
}

/// Sets TZ for the C library's local-time conversion and restores it afterwards.
class TimeZoneOverride {
 public:
  explicit TimeZoneOverride(const char* value) {
    if (const char* old = std::getenv("TZ")) {
      // Copied at once, because the setenv call below may invalidate the pointer that getenv
      // returned.
      saved_ = old;
      hadValue_ = true;
    }
    ::setenv("TZ", value, 1);
    ::tzset();
  }
  ~TimeZoneOverride() {
    if (hadValue_) {
      ::setenv("TZ", saved_.c_str(), 1);
    } else {
      ::unsetenv("TZ");
    }
    ::tzset();
  }

 private:
  std::string saved_;
  // Tells a TZ that was set but empty from one that was not set, so the destructor knows whether
  // to restore or remove it.
  bool hadValue_ = false;
};

TEST(LocalNow, CarriesTheMachineOffset) {
  const std::regex pattern(R"(\d{4}-\d{2}-\d{2}T\d{2}:\d{2}:\d{2}\.\d{3}[+-]\d{2}:\d{2})");
  {
    // The block ends the override before the next one begins, so the two never nest.
    TimeZoneOverride utc("UTC0");
    const std::string text = qarn::sys::local_time::toIsoExtendedString(qarn::sys::local_time::now(), opt(5));
    EXPECT_TRUE(std::regex_match(text, pattern)) << text;
    // The last six characters are the offset: sign, two digits, colon, two digits.
    EXPECT_EQ(text.substr(text.size() - 6), "+00:00");
  }
  {
    // In a POSIX TZ value the sign is reversed: "-5:30" means 5:30 ahead of UTC, so the text must
    // end in "+05:30".
    TimeZoneOverride india("IST-5:30");
    const local_date_time now = qarn::sys::local_time::now();
    const std::string text = qarn::sys::local_time::toIsoExtendedString(now, opt(5));
    EXPECT_TRUE(std::regex_match(text, pattern)) << text;
    EXPECT_EQ(text.substr(text.size() - 6), "+05:30");
    // Also checks the object itself, so a correct suffix on a wrong wall time would not pass.
    EXPECT_EQ(now.local_time() - now.utc_time(), hours(5) + minutes(30));
  }
}

}  // namespace
