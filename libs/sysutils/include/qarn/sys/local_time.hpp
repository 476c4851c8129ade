#pragma once

#include <boost/date_time/local_time/local_date_time.hpp>
#include <boost/date_time/local_time/local_time_types.hpp>

#include <string>

namespace qarn::sys::local_time {

/// The same bits as posix::FormatOption.
struct FormatOption {
  enum type : int { TSeparator = 1, Microseconds = 2, Milliseconds = 4 };
};

/// The local wall time in ISO-8601 extended form followed by the UTC offset (+hh:mm or -hh:mm);
/// a null zone gives +00:00. A special time point gives its name alone.
std::string toIsoExtendedString(boost::local_time::local_date_time time, FormatOption::type option);

/// Reads the form `toIsoExtendedString` writes; the result holds a fixed-offset zone built from
/// the offset read. Throws std::runtime_error naming the offending field, std::out_of_range for
/// an offset beyond -12:00 to +14:00.
boost::local_time::local_date_time fromIsoExtendedString(const std::string& text, FormatOption::type option);

/// The current time with the machine's current UTC offset as a fixed-offset zone.
boost::local_time::local_date_time now();

}  // namespace qarn::sys::local_time
