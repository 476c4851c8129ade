#pragma once

#include <qarn/sys/posix_time.hpp>

#include <boost/date_time/gregorian/gregorian_types.hpp>
#include <boost/date_time/posix_time/posix_time_duration.hpp>

#include <stdexcept>
#include <string>

// Field readers and writers shared by the zone-less and the zoned ISO-8601 conversions.
namespace qarn::sys::date_time::internal {

struct date_parse_result {
  boost::gregorian::date date;
  const char* position;
};

struct time_parse_result {
  boost::posix_time::time_duration time;
  const char* position;
};

/// ASCII whitespace: blank, \t, \n, \v, \f, \r.
bool is_space(char c);
bool is_digit(char c);

/// Appends YYYY-MM-DD.
void append_iso_date(const boost::gregorian::date& date, std::string& out);
/// Appends hh:mm:ss and the fraction the option asks for.
void append_iso_time(const boost::posix_time::time_duration& time, std::string& out,
                     posix::FormatOption::type option);

date_parse_result parse_iso_date(const char* begin, const char* end);
time_parse_result parse_iso_time(const char* begin, const char* end, posix::FormatOption::type option);

/// The position right after `word` when the text starts with it (ASCII case-insensitively),
/// otherwise null. What follows the word is not examined.
const char* parse_ntcs_no_case(const char* begin, const char* end, const char* word);

/// Reads exactly `count` digits; returns the value or -1 when fewer digits are there.
int parse_fixed_digits(const char* begin, const char* end, int count);

/// The five special words in the order they are tried.
constexpr const char* special_words[] = {"not-a-date-time", "-infinity", "+infinity", "minimum-date-time",
                                         "maximum-date-time"};
/// The time point of `special_words[index]`.
boost::posix_time::ptime special_value(int index);

/// Skips the leading whitespace at `p`. When a special word follows, returns its index and
/// throws a parse error with `trailing_error` if anything but whitespace comes right after it;
/// otherwise returns -1 with `p` at the first non-blank character.
int parse_leading_special_word(const char*& p, const char* end, const char* trailing_error);

struct date_and_time_parse_result {
  boost::gregorian::date date;
  boost::posix_time::time_duration time;
  const char* position;
};

/// Reads the date, the separator ('T' when `t_separator`, else a blank) and the time with the
/// fraction `time_option` asks for.
date_and_time_parse_result parse_iso_date_and_time(const char* begin, const char* end, bool t_separator,
                                                   posix::FormatOption::type time_option);

/// Name of a special time point.
std::string special_name(const boost::posix_time::ptime& time);

std::runtime_error create_parse_error(const std::string& message);
std::runtime_error create_stringify_error(const std::string& message);
std::runtime_error create_invalid_format_error(int option);

/// Option values 0 to 5 are accepted (unsigned comparison, so negatives are refused).
bool is_valid_option(int option);

}  // namespace qarn::sys::date_time::internal
