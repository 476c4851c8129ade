#include <qarn/sys/posix_time.hpp>

#include <boost/date_time/posix_time/posix_time.hpp>
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

namespace {

using boost::gregorian::date;
using boost::posix_time::hours;
using boost::posix_time::microseconds;
using boost::posix_time::minutes;
using boost::posix_time::ptime;
using boost::posix_time::seconds;
using Option = qarn::sys::posix::FormatOption::type;

Option opt(int value) {
  return static_cast<Option>(value);
}

std::string errorOf(const std::string& text, int option) {
  try {
    qarn::sys::posix::fromIsoExtendedString(text, opt(option));
  } catch (const std::runtime_error& e) {
    return e.what();
  }
  return "(no error)";
}

const ptime sample(date(2020, 1, 2), hours(3) + minutes(4) + seconds(5) + microseconds(123456));

TEST(PosixIsoWrite, EveryOption) {
  const char* expected[] = {"2020-01-02 03:04:05",        "2020-01-02T03:04:05",
                            "2020-01-02 03:04:05.123456", "2020-01-02T03:04:05.123456",
                            "2020-01-02 03:04:05.123",    "2020-01-02T03:04:05.123"};
  for (int option = 0; option <= 5; ++option) {
    EXPECT_EQ(qarn::sys::posix::toIsoExtendedString(sample, opt(option)), expected[option]) << option;
  }
}

TEST(PosixIsoWrite, MillisecondsTruncateAndSpecialsAreNamed) {
  EXPECT_EQ(qarn::sys::posix::toIsoExtendedString(ptime(date(1400, 1, 1), microseconds(7)), opt(4)),
            "1400-01-01 00:00:00.000");
  EXPECT_EQ(qarn::sys::posix::toIsoExtendedString(ptime(date(2020, 1, 2), microseconds(999999)), opt(5)),
            "2020-01-02T00:00:00.999");
  EXPECT_EQ(qarn::sys::posix::toIsoExtendedString(ptime(boost::date_time::not_a_date_time), opt(5)),
            "not-a-date-time");
  EXPECT_EQ(qarn::sys::posix::toIsoExtendedString(ptime(boost::date_time::neg_infin), opt(0)), "-infinity");
  EXPECT_EQ(qarn::sys::posix::toIsoExtendedString(ptime(boost::date_time::pos_infin), opt(3)), "+infinity");
}

TEST(PosixIso, RefusesOptionsAboveFiveAndNegativeOnes) {
  for (int option : {6, 7, 100, -1}) {
    const std::string expected = "Invalid format option (value: " + std::to_string(option) + ")";
    try {
      qarn::sys::posix::toIsoExtendedString(sample, opt(option));
      ADD_FAILURE() << option;
    } catch (const std::runtime_error& e) {
      EXPECT_EQ(e.what(), expected);
    }
    EXPECT_EQ(errorOf("2020-01-02 03:04:05", option), expected);
  }
}

TEST(PosixIsoRead, AcceptedTexts) {
  struct Case {
    const char* text;
    int option;
    ptime expected;
  };
  const Case cases[] = {
      {"  2020-01-02 03:04:05", 0, ptime(date(2020, 1, 2), hours(3) + minutes(4) + seconds(5))},
      {"2020-01-02 03:04:05  xyz", 0, ptime(date(2020, 1, 2), hours(3) + minutes(4) + seconds(5))},
      {"2020-01-02T03:04:05", 1, ptime(date(2020, 1, 2), hours(3) + minutes(4) + seconds(5))},
      {"2020-01-02 03:04:05.5", 2, ptime(date(2020, 1, 2), hours(3) + minutes(4) + seconds(5) + microseconds(500000))},
      {"2020-01-02T03:04:05.1234567", 3,
       ptime(date(2020, 1, 2), hours(3) + minutes(4) + seconds(5) + microseconds(123456))},
      {"2020-01-02 03:04:05.123", 4, ptime(date(2020, 1, 2), hours(3) + minutes(4) + seconds(5) + microseconds(123000))},
      {"2020-01-02T03:04:05.1", 5, ptime(date(2020, 1, 2), hours(3) + minutes(4) + seconds(5) + microseconds(100000))},
      // Hour 24 and second 60 carry over.
      {"2020-01-02 24:30:00", 0, ptime(date(2020, 1, 3), minutes(30))},
      {"2020-01-02 24:00:00", 0, ptime(date(2020, 1, 3))},
      {"2020-01-02 23:59:60", 0, ptime(date(2020, 1, 3))},
      {"2020-12-31 23:59:60", 0, ptime(date(2021, 1, 1))},
      {"2000-02-29 00:00:00", 0, ptime(date(2000, 2, 29))},
      {"2024-02-29 00:00:00", 0, ptime(date(2024, 2, 29))},
      {"1400-01-01 00:00:00", 0, ptime(date(1400, 1, 1))},
      {"NOT-A-DATE-TIME", 0, ptime(boost::date_time::not_a_date_time)},
      {"\t-infinity\n", 5, ptime(boost::date_time::neg_infin)},
      {"+Infinity", 1, ptime(boost::date_time::pos_infin)},
      {"minimum-date-time", 0, ptime(date(1400, 1, 1))},
      {"Maximum-Date-Time   and more", 0,
       ptime(date(9999, 12, 31), hours(23) + minutes(59) + seconds(59) + microseconds(999999))},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(qarn::sys::posix::fromIsoExtendedString(c.text, opt(c.option)), c.expected) << c.text;
  }
}

TEST(PosixIsoRead, RoundTripForEveryOption) {
  for (int option = 0; option <= 5; ++option) {
    const std::string text = qarn::sys::posix::toIsoExtendedString(sample, opt(option));
    const ptime back = qarn::sys::posix::fromIsoExtendedString(text, opt(option));
    EXPECT_EQ(qarn::sys::posix::toIsoExtendedString(back, opt(option)), text);
  }
}

TEST(PosixIsoRead, ErrorTexts) {
  struct Case {
    const char* text;
    int option;
    const char* message;
  };
  const Case cases[] = {
      {"", 0, "Invalid year in date"},
      {"   ", 0, "Invalid year in date"},
      {"not-a-date", 0, "Invalid year in date"},
      {"infinity", 0, "Invalid year in date"},
      {"not-a-date-timex", 0, "Invalid special date-time value: Non-whitespace end characters"},
      {"+infinityZ", 0, "Invalid special date-time value: Non-whitespace end characters"},
      {"1399-12-31 00:00:00", 0, "Invalid year in date"},
      {"0202-01-01 00:00:00", 0, "Invalid year in date"},
      {"2020", 0, "Invalid year in date"},
      {"202-01-01 00:00:00", 0, "Invalid year in date"},
      {"20201-01-01 00:00:00", 0, "Invalid year-month separator in date"},
      {"2020/01/01 00:00:00", 0, "Invalid year-month separator in date"},
      {"2020-1-01 00:00:00", 0, "Invalid month in date"},
      {"2020-13-01 00:00:00", 0, "Invalid month in date"},
      {"2020-00-01 00:00:00", 0, "Invalid month in date"},
      {"2020-01", 0, "Invalid month in date"},
      {"2020-011-01 00:00:00", 0, "Invalid month-day separator in date"},
      {"2020-01-32 00:00:00", 0, "Invalid day in date"},
      {"2020-01-00 00:00:00", 0, "Invalid day in date"},
      {"2020-01-1", 0, "Invalid day in date"},
      {"2019-02-29 00:00:00", 0, "Day of month in date is not valid for year"},
      {"2100-02-29 00:00:00", 0, "Day of month in date is not valid for year"},
      {"2020-04-31 00:00:00", 0, "Day of month in date is not valid for year"},
      {"2020-01-02", 0, "Invalid date-time separator"},
      {"2020-01-02T03:04:05", 0, "Invalid date-time separator"},
      {"  2020-01-02 03:04:05", 1, "Invalid date-time separator"},
      {"2020-01-023 03:04:05", 0, "Invalid date-time separator"},
      {"2020-01-02 25:00:00", 0, "Invalid hour in time"},
      {"2020-01-02 3:04:05", 0, "Invalid hour in time"},
      {"2020-01-02 03", 0, "Invalid hour in time"},
      {"2020-01-02 033:04:05", 0, "Invalid hour-minute separator in time"},
      {"2020-01-02 03:60:00", 0, "Invalid minute in time"},
      {"2020-01-02 03:04", 0, "Invalid minute in time"},
      {"2020-01-02 03:045:00", 0, "Invalid minute-second separator in time"},
      {"2020-01-02 23:59:61", 0, "Invalid second in time"},
      {"2020-01-02 23:59:6", 0, "Invalid second in time"},
      {"2020-01-02 03:04:05x", 0, "Invalid date-time value: Non-whitespace end characters"},
      {"2020-01-02 03:04:055", 0, "Invalid date-time value: Non-whitespace end characters"},
      {"2020-01-02 03:04:05.5", 0, "Invalid date-time value: Non-whitespace end characters"},
      {"2020-01-02 03:04:05", 2, "Invalid fractional separator in time"},
      {"2020-01-02 03:04:05,5", 4, "Invalid fractional separator in time"},
      {"2020-01-02 03:04:05.", 2, "Invalid fractional seconds in time"},
      {"2020-01-02 03:04:05.x", 4, "Invalid fractional seconds in time"},
      {"2020-01-02 03:04:05.1234", 4, "Invalid fractional seconds in time"},
      {"2020-01-02 03:04:05.123x", 4, "Invalid date-time value: Non-whitespace end characters"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(errorOf(c.text, c.option), std::string("string parser failure: ") + c.message) << c.text;
  }
}

TEST(PosixIsoRead, CarryBeyondTheLastDateIsRefused) {
  EXPECT_NE(errorOf("9999-12-31 24:00:00", 0), "(no error)");
  EXPECT_NE(errorOf("9999-12-31 23:59:60", 0), "(no error)");
}

}  // namespace
