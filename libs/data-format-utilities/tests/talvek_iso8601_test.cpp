/*
 * Pins down the text form of Boost local times in both directions: fixed instants give exact
 * strings, and the current time is checked by pattern and against the system clock. Instants are
 * compared in UTC, so the machine's time zone does not matter.
 */
#include <data-format-utilities/talvek_iso8601.hpp>

#include <boost/date_time/local_time/local_time.hpp>
#include <boost/make_shared.hpp>

#include <gtest/gtest.h>

#include <regex>
#include <stdexcept>

namespace {

using boost::gregorian::date;
using boost::local_time::local_date_time;
using boost::local_time::posix_time_zone;
using boost::posix_time::hours;
using boost::posix_time::microseconds;
using boost::posix_time::minutes;
using boost::posix_time::ptime;
using boost::posix_time::seconds;
using namespace qarn::io::tims;

TEST(TalvekIso8601, WritesLocalTimeWithMillisecondsAndOffset) {
  const ptime utc(date(2024, 3, 5), hours(13) + minutes(7) + seconds(9) + microseconds(123456));
  EXPECT_EQ(toTalvekIso8601(local_date_time(utc, boost::make_shared<posix_time_zone>("+01:00"))),
            "2024-03-05T14:07:09.123+01:00");
  // 13:07 UTC minus 5 h 30 min is 07:37, so the offset's sign must apply to its minutes too.
  EXPECT_EQ(toTalvekIso8601(local_date_time(utc, boost::make_shared<posix_time_zone>("-05:30"))),
            "2024-03-05T07:37:09.123-05:30");
}

TEST(TalvekIso8601, ReadsBackWhatItWrites) {
  const local_date_time t = getTimeFromTalvekIso8601("2024-03-05T14:07:09.123+01:00");
  // 14:07 at +01:00 is 13:07 UTC; the text holds three decimals, so microseconds end in 000.
  EXPECT_EQ(t.utc_time(), ptime(date(2024, 3, 5), hours(13) + minutes(7) + seconds(9) + microseconds(123000)));
  EXPECT_EQ(toTalvekIso8601(t), "2024-03-05T14:07:09.123+01:00");
  // A missing offset, a space instead of T and missing seconds must each throw.
  for (const char* bad : {"2024-03-05T14:07:09.123", "2024-03-05 14:07:09.123+01:00", "2024-03-05T14:07+01:00", ""}) {
    EXPECT_THROW(getTimeFromTalvekIso8601(bad), std::runtime_error) << bad;
  }
}

TEST(TalvekIso8601, CurrentTimeInTheSameForm) {
  const std::string now = getCurrentTimeTalvekIso8601();
  EXPECT_TRUE(std::regex_match(now, std::regex(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}[+-]\d\d:\d\d)"))) << now;
  const ptime utcNow = boost::posix_time::microsec_clock::universal_time();
  const auto difference = getTimeFromTalvekIso8601(now).utc_time() - utcNow;
  // The text is taken before utcNow, so the difference is normally zero or negative; abs bounds
  // both directions.
  EXPECT_LT(std::abs(difference.total_seconds()), 60) << now;
}

}  // namespace
