#include <qarn/sys/posix_time.hpp>

#include "date_time_parse.hpp"

#include <boost/date_time/posix_time/posix_time_types.hpp>
#include <boost/throw_exception.hpp>

namespace qarn::sys::posix {

namespace dti = qarn::sys::date_time::internal;

namespace {

std::runtime_error doCreateInvalidFormatError(FormatOption::type option) {
  return dti::create_invalid_format_error(static_cast<int>(option));
}

}  // namespace

std::string toIsoExtendedString(const boost::posix_time::ptime& time, FormatOption::type option) {
  if (!dti::is_valid_option(option)) {
    BOOST_THROW_EXCEPTION(doCreateInvalidFormatError(option));
  }
  if (time.is_special()) {
    return dti::special_name(time);
  }
  std::string out;
  out.reserve(32);
  dti::append_iso_date(time.date(), out);
  out.push_back((option & FormatOption::TSeparator) != 0 ? 'T' : ' ');
  dti::append_iso_time(time.time_of_day(), out, option);
  return out;
}

boost::posix_time::ptime fromIsoExtendedString(const std::string& text, FormatOption::type option) {
  if (!dti::is_valid_option(option)) {
    BOOST_THROW_EXCEPTION(doCreateInvalidFormatError(option));
  }
  const char* p = text.data();
  const char* const end = p + text.size();
  const int special =
      dti::parse_leading_special_word(p, end, "Invalid special date-time value: Non-whitespace end characters");
  if (special >= 0) {
    return dti::special_value(special);
  }
  const dti::date_and_time_parse_result dt = dti::parse_iso_date_and_time(p, end, (option & FormatOption::TSeparator) != 0, option);
  p = dt.position;
  if (p != end && !dti::is_space(*p)) {
    BOOST_THROW_EXCEPTION(dti::create_parse_error("Invalid date-time value: Non-whitespace end characters"));
  }
  // Hour 24 and second 60 carry over into the next day or minute.
  const boost::posix_time::ptime result(dt.date, dt.time);
  if (result > dti::special_value(4)) {
    BOOST_THROW_EXCEPTION(dti::create_parse_error("Invalid date-time value: Beyond the last representable date"));
  }
  return result;
}

}  // namespace qarn::sys::posix
