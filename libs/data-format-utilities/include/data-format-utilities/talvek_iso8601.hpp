#pragma once

#include <boost/date_time/local_time/local_date_time.hpp>

#include <string>

// The frame store component's text form of time stamps: local date and time in ISO-8601
// extended form with the letter T, milliseconds and the UTC offset, as "2024-03-05T14:07:09.123+01:00".
namespace qarn::io::tims {

std::string toTalvekIso8601(const boost::local_time::local_date_time& time);
/// The current local time with the machine's UTC offset.
std::string getCurrentTimeTalvekIso8601();
/// Parses the form above; the UTC offset is required. Malformed text fails with the local-time
/// parser's errors (std::runtime_error naming the field).
boost::local_time::local_date_time getTimeFromTalvekIso8601(const std::string& text);

}  // namespace qarn::io::tims
