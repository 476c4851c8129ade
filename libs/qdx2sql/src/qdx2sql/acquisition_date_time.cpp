#include "qdx2sql/acquisition_date_time.hpp"

#include <qarn/diag/throw.hpp>
#include <qarn/sys/posix_time.hpp>

#include <boost/date_time/gregorian/gregorian_types.hpp>
#include <boost/date_time/posix_time/posix_time_types.hpp>

#include <cstdio>
#include <cstdlib>
#include <stdexcept>

namespace qarn::io::qdx2sql {

std::string utcToLocalTimeIso8601(std::uint16_t year, std::uint8_t month, std::uint8_t day, std::uint8_t hour,
                                  std::uint8_t minute, std::uint8_t second, std::uint16_t millisecond,
                                  std::int16_t timeZoneOffsetMinutes) {
  const int offset = timeZoneOffsetMinutes;
  const int absOffset = std::abs(offset);
  if (absOffset >= 24 * 60) QARN_THROW(std::out_of_range("Time-zone offset > 23:59."));

  namespace pt = boost::posix_time;
  // Validates year, month and day (Gregorian rules) and throws the date library's error.
  const boost::gregorian::date date(year, month, day);
  const pt::ptime utc = pt::ptime(date) + pt::hours(hour) + pt::minutes(minute) + pt::seconds(second) +
                        pt::milliseconds(millisecond);
  const pt::ptime local = utc + pt::minutes(offset);
  // The date library keeps days past its range as a plain count; reading the date back checks it.
  const boost::gregorian::date localDate(local.date().year(), local.date().month(), local.date().day());
  static_cast<void>(localDate);

  char zone[8];
  std::snprintf(zone, sizeof zone, "%c%02d:%02d", offset >= 0 ? '+' : '-', absOffset / 60, absOffset % 60);
  return sys::posix::toIsoExtendedString(local, static_cast<sys::posix::FormatOption::type>(
                                                    sys::posix::FormatOption::TSeparator |
                                                    sys::posix::FormatOption::Milliseconds)) +
         zone;
}

}  // namespace qarn::io::qdx2sql
