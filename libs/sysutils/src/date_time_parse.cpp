/*
 * Turns dates and times into ISO-8601 extended text and back, field by field. The writers check
 * the range of the fields before they append and throw std::runtime_error for one that does not
 * fit. The readers take [begin, end) and return a value with the position right after it, so that
 * date, separator and time chain in parse_iso_date_and_time; what follows that position is left to
 * the caller. Special time points go through the header's word table, whose index links a word to
 * its value.
 */
#include "date_time_parse.hpp"

#include <boost/date_time/gregorian/gregorian.hpp>
#include <boost/date_time/posix_time/posix_time_types.hpp>
#include <boost/throw_exception.hpp>

#include <cstdlib>

namespace qarn::sys::date_time::internal {

namespace {

// TSeparator | Milliseconds (1 + 4). The next values, 6 and 7, would set both fraction bits at
// once.
constexpr int maximalOption = 5;

// Fills the buffer from the right, so short values get leading zeros: 7 with width 2 gives "07".
// The value must have passed `fits`, since surplus leading digits would be dropped silently, and
// width may not exceed the buffer's 20.
void append_digits(std::string& out, long value, int width) {
  char digits[20];
  for (int i = width - 1; i >= 0; --i) {
    digits[i] = static_cast<char>('0' + value % 10);
    value /= 10;
  }
  out.append(digits, static_cast<std::size_t>(width));
}

// Builds 10^width as an exclusive limit: width 2 accepts 0 to 99, so this checks printability and
// not the calendar range.
bool fits(long value, int width) {
  long limit = 1;
  for (int i = 0; i < width; ++i) {
    limit *= 10;
  }
  return value >= 0 && value < limit;
}

// Touches A to Z only and ignores the locale, unlike std::tolower.
char fold(char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

}  // namespace

bool is_space(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

bool is_digit(char c) {
  return c >= '0' && c <= '9';
}

bool is_valid_option(int option) {
  // The casts turn a negative option into a huge unsigned number, so one comparison refuses both
  // sides of the range.
  return static_cast<unsigned>(option) <= static_cast<unsigned>(maximalOption);
}

std::runtime_error create_parse_error(const std::string& message) {
  return std::runtime_error("string parser failure: " + message);
}

std::runtime_error create_stringify_error(const std::string& message) {
  return std::runtime_error("string generation failure: " + message);
}

std::runtime_error create_invalid_format_error(int option) {
  return std::runtime_error("Invalid format option (value: " + std::to_string(option) + ")");
}

void append_iso_date(const boost::gregorian::date& date, std::string& out) {
  const auto ymd = date.year_month_day();
  // All three fields are checked before the first append, so a refused date leaves `out` as it
  // was.
  if (!fits(ymd.year, 4)) {
    BOOST_THROW_EXCEPTION(create_stringify_error("Invalid year in date"));
  }
  if (ymd.month < 1 || ymd.month > 12) {
    BOOST_THROW_EXCEPTION(create_stringify_error("Invalid month in date"));
  }
  if (ymd.day < 1 || ymd.day > 31) {
    BOOST_THROW_EXCEPTION(create_stringify_error("Invalid day in date"));
  }
  append_digits(out, ymd.year, 4);
  out.push_back('-');
  append_digits(out, ymd.month, 2);
  out.push_back('-');
  append_digits(out, ymd.day, 2);
}

void append_iso_time(const boost::posix_time::time_duration& time, std::string& out,
                     posix::FormatOption::type option) {
  const long hours = std::labs(static_cast<long>(time.hours()));
  const long minutes = std::labs(static_cast<long>(time.minutes()));
  const long seconds = std::labs(static_cast<long>(time.seconds()));
  const long micros = std::labs(static_cast<long>(time.fractional_seconds()));
  if (!fits(hours, 2)) {
    BOOST_THROW_EXCEPTION(create_stringify_error("Invalid hours in time"));
  }
  if (!fits(minutes, 2)) {
    BOOST_THROW_EXCEPTION(create_stringify_error("Invalid minutes in time"));
  }
  if (!fits(seconds, 2)) {
    BOOST_THROW_EXCEPTION(create_stringify_error("Invalid seconds in time"));
  }
  // fractional_seconds() counts ticks, which are microseconds in Boost's default resolution; six
  // digits hold 0 to 999999 of them.
  if (!fits(micros, 6)) {
    BOOST_THROW_EXCEPTION(create_stringify_error("Invalid fractional seconds in time"));
  }
  append_digits(out, hours, 2);
  out.push_back(':');
  append_digits(out, minutes, 2);
  out.push_back(':');
  append_digits(out, seconds, 2);
  // Milliseconds are tested first and so win if both bits are set. The division cuts off and does
  // not round: 123999 microseconds give ".123".
  if ((option & posix::FormatOption::Milliseconds) != 0) {
    out.push_back('.');
    append_digits(out, micros / 1000, 3);
  } else if ((option & posix::FormatOption::Microseconds) != 0) {
    out.push_back('.');
    append_digits(out, micros, 6);
  }
}

// Digits beyond `count` are not looked at: "20245" with count 4 gives 2024, and the caller then
// meets the '5' where it expects a separator. Keep count at 9 or less so that the value fits an
// int.
int parse_fixed_digits(const char* begin, const char* end, int count) {
  if (end - begin < count) {
    return -1;
  }
  int value = 0;
  for (int i = 0; i < count; ++i) {
    if (!is_digit(begin[i])) {
      return -1;
    }
    value = value * 10 + (begin[i] - '0');
  }
  return value;
}

date_parse_result parse_iso_date(const char* begin, const char* end) {
  const char* p = begin;
  const int year = parse_fixed_digits(p, end, 4);
  // Text that ends right after the year is refused here, which is what allows the next step to
  // read *p. 1400 is the earliest year Boost's gregorian date takes.
  if (year < 0 || p + 4 == end || year < 1400 || year > 9999) {
    BOOST_THROW_EXCEPTION(create_parse_error("Invalid year in date"));
  }
  p += 4;
  if (*p != '-') {
    BOOST_THROW_EXCEPTION(create_parse_error("Invalid year-month separator in date"));
  }
  ++p;
  const int month = parse_fixed_digits(p, end, 2);
  if (month < 0 || p + 2 == end || month < 1 || month > 12) {
    BOOST_THROW_EXCEPTION(create_parse_error("Invalid month in date"));
  }
  p += 2;
  if (*p != '-') {
    BOOST_THROW_EXCEPTION(create_parse_error("Invalid month-day separator in date"));
  }
  ++p;
  const int day = parse_fixed_digits(p, end, 2);
  // No test for the end here, unlike for year and month: the day may be the last thing in the
  // text.
  if (day < 1 || day > 31) {
    BOOST_THROW_EXCEPTION(create_parse_error("Invalid day in date"));
  }
  p += 2;
  // Checked before the date is built, so that a day such as 2023-02-29 (last day 28) gives this
  // parser's error and not the exception of Boost's constructor. 2024-02-29 passes.
  const int lastDay = boost::gregorian::gregorian_calendar::end_of_month_day(static_cast<unsigned short>(year),
                                                                               static_cast<unsigned short>(month));
  if (day > lastDay) {
    BOOST_THROW_EXCEPTION(create_parse_error("Day of month in date is not valid for year"));
  }
  return {boost::gregorian::date(static_cast<unsigned short>(year), static_cast<unsigned short>(month),
                                 static_cast<unsigned short>(day)),
          p};
}

time_parse_result parse_iso_time(const char* begin, const char* end, posix::FormatOption::type option) {
  const char* p = begin;
  const int hour = parse_fixed_digits(p, end, 2);
  // Hour 24 is let through with any minute and second: 24:30:00 becomes a duration of 24.5 hours,
  // which carries into the next day once added to a date.
  if (hour < 0 || p + 2 == end || hour > 24) {
    BOOST_THROW_EXCEPTION(create_parse_error("Invalid hour in time"));
  }
  p += 2;
  if (*p != ':') {
    BOOST_THROW_EXCEPTION(create_parse_error("Invalid hour-minute separator in time"));
  }
  ++p;
  const int minute = parse_fixed_digits(p, end, 2);
  if (minute < 0 || p + 2 == end || minute > 59) {
    BOOST_THROW_EXCEPTION(create_parse_error("Invalid minute in time"));
  }
  p += 2;
  if (*p != ':') {
    BOOST_THROW_EXCEPTION(create_parse_error("Invalid minute-second separator in time"));
  }
  ++p;
  const int second = parse_fixed_digits(p, end, 2);
  // 60 is accepted and carries: 23:59:60 sums to 24 hours. The text may end after the seconds, so
  // the end is not an error yet.
  if (second < 0 || second > 60) {
    BOOST_THROW_EXCEPTION(create_parse_error("Invalid second in time"));
  }
  p += 2;
  long micros = 0;
  const bool millis = (option & posix::FormatOption::Milliseconds) != 0;
  // Without a fraction bit a '.' is not consumed; the returned position points at it. With one,
  // the fraction is mandatory.
  if (millis || (option & posix::FormatOption::Microseconds) != 0) {
    if (p == end || *p != '.') {
      BOOST_THROW_EXCEPTION(create_parse_error("Invalid fractional separator in time"));
    }
    ++p;
    int count = 0;
    // The weight of the first fraction digit in microseconds, divided by ten per digit: ".5" gives
    // 500000 and ".012" gives 12000.
    long scale = 100000;
    for (; p != end && is_digit(*p); ++p, ++count) {
      // Digits after the sixth are consumed and counted but add nothing, so ".1234567" reads as
      // 123456 microseconds.
      if (count < 6) {
        micros += (*p - '0') * scale;
        scale /= 10;
      }
    }
    // At least one digit is needed; the millisecond form refuses a fourth, while the microsecond
    // form sets no upper limit.
    if (count == 0 || (millis && count > 3)) {
      BOOST_THROW_EXCEPTION(create_parse_error("Invalid fractional seconds in time"));
    }
  }
  return {boost::posix_time::hours(hour) + boost::posix_time::minutes(minute) + boost::posix_time::seconds(second) +
              boost::posix_time::microseconds(micros),
          p};
}

const char* parse_ntcs_no_case(const char* begin, const char* end, const char* word) {
  const char* p = begin;
  for (; *word != '\0'; ++word, ++p) {
    // The end is tested before *p is read, so a text shorter than the word is a mismatch and not a
    // read past the end.
    if (p == end || fold(*p) != fold(*word)) {
      return nullptr;
    }
  }
  return p;
}

// The cases must keep the order of `special_words`. The default serves index 4 and also takes any
// index outside the table, so callers must rule out -1 first.
boost::posix_time::ptime special_value(int index) {
  switch (index) {
    case 0:
      return boost::posix_time::ptime(boost::date_time::not_a_date_time);
    case 1:
      return boost::posix_time::ptime(boost::date_time::neg_infin);
    case 2:
      return boost::posix_time::ptime(boost::date_time::pos_infin);
    case 3:
      return boost::posix_time::ptime(boost::date_time::min_date_time);
    default:
      return boost::posix_time::ptime(boost::date_time::max_date_time);
  }
}

// Anything that is neither infinity gets the last name, even an ordinary time point, so this is
// for special values only. The minimum and maximum are ordinary values to Boost and have no name
// here.
std::string special_name(const boost::posix_time::ptime& time) {
  if (time.is_neg_infinity()) {
    return "-infinity";
  }
  if (time.is_pos_infinity()) {
    return "+infinity";
  }
  return "not-a-date-time";
}

// `p` moves past the blanks in every case, but not past a matched word. No word is a prefix of
// another, so the order of the trials does not affect the result.
int parse_leading_special_word(const char*& p, const char* end, const char* trailing_error) {
  while (p != end && is_space(*p)) {
    ++p;
  }
  for (int i = 0; i < static_cast<int>(std::size(special_words)); ++i) {
    if (const char* after = parse_ntcs_no_case(p, end, special_words[i])) {
      // Only the one character after the word is examined: "+infinity x" passes, "+infinityx"
      // throws.
      if (after != end && !is_space(*after)) {
        BOOST_THROW_EXCEPTION(create_parse_error(trailing_error));
      }
      return i;
    }
  }
  return -1;
}

date_and_time_parse_result parse_iso_date_and_time(const char* begin, const char* end, bool t_separator,
                                                   posix::FormatOption::type time_option) {
  const date_parse_result date = parse_iso_date(begin, end);
  const char* p = date.position;
  const char separator = t_separator ? 'T' : ' ';
  // The date may end the text, so the end has to be ruled out before *p is read.
  if (p == end || *p != separator) {
    BOOST_THROW_EXCEPTION(create_parse_error("Invalid date-time separator"));
  }
  ++p;
  const time_parse_result time = parse_iso_time(p, end, time_option);
  return {date.date, time.time, time.position};
}

}  // namespace qarn::sys::date_time::internal
