#include <data-format-utilities/talvek_iso8601.hpp>

#include <qarn/sys/local_time.hpp>

namespace qarn::io::tims {

namespace {

/// The letter T between date and time, and milliseconds.
constexpr auto kFormat = static_cast<sys::local_time::FormatOption::type>(
    sys::local_time::FormatOption::TSeparator | sys::local_time::FormatOption::Milliseconds);

}  // namespace

std::string toTalvekIso8601(const boost::local_time::local_date_time& time) {
  return sys::local_time::toIsoExtendedString(time, kFormat);
}

std::string getCurrentTimeTalvekIso8601() {
  return toTalvekIso8601(sys::local_time::now());
}

boost::local_time::local_date_time getTimeFromTalvekIso8601(const std::string& text) {
  return sys::local_time::fromIsoExtendedString(text, kFormat);
}

}  // namespace qarn::io::tims
