#include <qarn/sys/local_time.hpp>

#include "date_time_parse.hpp"

#include <boost/date_time/c_local_time_adjustor.hpp>
#include <boost/date_time/local_time/posix_time_zone.hpp>
#include <boost/date_time/posix_time/posix_time_types.hpp>
#include <boost/make_shared.hpp>
#include <boost/throw_exception.hpp>

#include <cstdlib>

namespace qarn::sys::local_time {

namespace dti = qarn::sys::date_time::internal;

namespace {

std::runtime_error doCreateInvalidFormatError(FormatOption::type option) {
  return dti::create_invalid_format_error(static_cast<int>(option));
}

posix::FormatOption::type toPosix(FormatOption::type option) {
  return static_cast<posix::FormatOption::type>(static_cast<int>(option));
}

/// Appends +hh:mm or -hh:mm; seconds of the offset are not written.
void append_iso_tz_string(const boost::posix_time::time_duration& offset, std::string& out) {
  const long totalMinutes = std::labs(static_cast<long>(offset.total_seconds())) / 60;
  const long hours = totalMinutes / 60;
  const long minutes = totalMinutes % 60;
  if (hours > 99) {
    BOOST_THROW_EXCEPTION(dti::create_stringify_error("Invalid hours in UTC offset"));
  }
  out.push_back(offset.is_negative() ? '-' : '+');
  out.push_back(static_cast<char>('0' + hours / 10));
  out.push_back(static_cast<char>('0' + hours % 10));
  out.push_back(':');
  out.push_back(static_cast<char>('0' + minutes / 10));
  out.push_back(static_cast<char>('0' + minutes % 10));
}

/// Reads a sign, two hour digits, ':' and two minute digits right at `begin`.
dti::time_parse_result parse_iso_utc_offset(const char* begin, const char* end) {
  const char* p = begin;
  if (p == end || (*p != '+' && *p != '-')) {
    BOOST_THROW_EXCEPTION(dti::create_parse_error("Invalid sign in UTC offset"));
  }
  const bool negative = *p == '-';
  ++p;
  const int hour = dti::parse_fixed_digits(p, end, 2);
  const int signedHour = negative ? -hour : hour;
  if (hour < 0 || p + 2 == end || signedHour < -12 || signedHour > 14) {
    BOOST_THROW_EXCEPTION(dti::create_parse_error("Invalid hour in UTC offset"));
  }
  p += 2;
  if (*p != ':') {
    BOOST_THROW_EXCEPTION(dti::create_parse_error("Invalid hour-minute separator in UTC offset"));
  }
  ++p;
  const int minute = dti::parse_fixed_digits(p, end, 2);
  if (minute < 0 || minute > 59) {
    BOOST_THROW_EXCEPTION(dti::create_parse_error("Invalid minute in UTC offset"));
  }
  p += 2;
  boost::posix_time::time_duration offset = boost::posix_time::hours(hour) + boost::posix_time::minutes(minute);
  if (negative) {
    offset = -offset;
  }
  return {offset, p};
}

/// A fixed-offset zone without daylight saving, built from the offset's written form.
boost::local_time::time_zone_ptr makeFixedZone(const boost::posix_time::time_duration& offset) {
  std::string text;
  append_iso_tz_string(offset, text);
  return boost::make_shared<boost::local_time::posix_time_zone>(text);
}

}  // namespace

std::string toIsoExtendedString(boost::local_time::local_date_time time, FormatOption::type option) {
  if (!dti::is_valid_option(option)) {
    BOOST_THROW_EXCEPTION(doCreateInvalidFormatError(option));
  }
  const boost::posix_time::ptime utc = time.utc_time();
  if (utc.is_special()) {
    return dti::special_name(utc);
  }
  const boost::posix_time::ptime wall = time.local_time();
  std::string out;
  out.reserve(40);
  dti::append_iso_date(wall.date(), out);
  out.push_back((option & FormatOption::TSeparator) != 0 ? 'T' : ' ');
  dti::append_iso_time(wall.time_of_day(), out, toPosix(option));
  append_iso_tz_string(wall - utc, out);
  return out;
}

boost::local_time::local_date_time fromIsoExtendedString(const std::string& text, FormatOption::type option) {
  if (!dti::is_valid_option(option)) {
    BOOST_THROW_EXCEPTION(doCreateInvalidFormatError(option));
  }
  const char* p = text.data();
  const char* const end = p + text.size();
  const int special =
      dti::parse_leading_special_word(p, end, "Invalid special local date-time value: Non-whitespace end characters");
  if (special >= 0) {
    return boost::local_time::local_date_time(dti::special_value(special), boost::local_time::time_zone_ptr());
  }
  const dti::date_and_time_parse_result dt = dti::parse_iso_date_and_time(p, end, (option & FormatOption::TSeparator) != 0, toPosix(option));
  p = dt.position;
  if (p == end) {
    BOOST_THROW_EXCEPTION(dti::create_parse_error("Invalid local date-time value: Missing UTC offset"));
  }
  const dti::time_parse_result offset = parse_iso_utc_offset(p, end);
  p = offset.position;
  if (p != end && !dti::is_space(*p)) {
    BOOST_THROW_EXCEPTION(
        dti::create_parse_error("Invalid local date-time value: Non-whitespace end characters"));
  }
  boost::local_time::time_zone_ptr zone = makeFixedZone(offset.time);
  const boost::posix_time::ptime utc = boost::posix_time::ptime(dt.date, dt.time) - offset.time;
  if (utc < dti::special_value(3) || utc > dti::special_value(4)) {
    BOOST_THROW_EXCEPTION(
        dti::create_parse_error("Invalid local date-time value: Beyond the representable dates in UTC"));
  }
  return boost::local_time::local_date_time(utc, zone);
}

boost::local_time::local_date_time now() {
  const boost::posix_time::ptime utc = boost::posix_time::microsec_clock::universal_time();
  const boost::posix_time::ptime wall = boost::date_time::c_local_adjustor<boost::posix_time::ptime>::utc_to_local(utc);
  const boost::posix_time::time_duration offset = boost::posix_time::minutes((wall - utc).total_seconds() / 60);
  return boost::local_time::local_date_time(utc, makeFixedZone(offset));
}

}  // namespace qarn::sys::local_time
