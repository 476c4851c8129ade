#pragma once

#include <boost/date_time/posix_time/ptime.hpp>

#include <string>

namespace qarn::sys::posix {

/// Bits choosing the ISO-8601 extended form; 0 to 5 are accepted (milliseconds win over
/// microseconds). 0 means a blank between date and time and whole seconds.
struct FormatOption {
  enum type : int { TSeparator = 1, Microseconds = 2, Milliseconds = 4 };
};

/// YYYY-MM-DD hh:mm:ss with the separator and fraction the option asks for; a special time
/// point gives its name ("not-a-date-time", "-infinity", "+infinity").
std::string toIsoExtendedString(const boost::posix_time::ptime& time, FormatOption::type option);

/// Reads the form `toIsoExtendedString` writes with the same option (hour 24 and second 60 carry
/// over) and the special words. Throws std::runtime_error naming the offending field.
boost::posix_time::ptime fromIsoExtendedString(const std::string& text, FormatOption::type option);

}  // namespace qarn::sys::posix
