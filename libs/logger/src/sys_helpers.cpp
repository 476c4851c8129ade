/*
 * Forwards the logger's system queries to the general utilities and turns paths into strings.
 * Apart from the cached executable path, nothing is kept between calls, and errors thrown below
 * pass through unchanged.
 */
#include "sys_helpers.hpp"

#include <qarn/sys/environment.hpp>
#include <qarn/sys/locations.hpp>
#include <qarn/sys/posix_time.hpp>
#include <qarn/sys/talvek_locations.hpp>
#include <qarn/sys/type_info.hpp>

#include <boost/date_time/posix_time/posix_time_types.hpp>

#include <cstring>

namespace qarn::logging::impl::sysdep {

std::string executablePath() { return qarn::sys::executablePath().string(); }

std::string const& cachedExecutablePath() {
  // Initialised once, even with concurrent first calls. If the lookup throws, nothing is stored
  // and the next call tries again.
  static std::string const path = executablePath();
  return path;
}

std::string modulePath() { return qarn::sys::modulePath().string(); }

boost::optional<std::string> getenvvar(std::string const& name) { return qarn::sys::utf8::getenvvar(name); }

std::string userHome() { return qarn::sys::userHome().string(); }

std::string userDataHome() { return qarn::sys::userDataHome().string(); }

std::string talvekSystemDataPath(bool perMachine) { return qarn::sys::talvekSystemDataPath(perMachine).string(); }

std::uint64_t currentThreadIdBits() { return qarn::sys::currentThreadIdBits(); }

std::uint64_t currentProcessIdBits() { return qarn::sys::currentProcessIdBits(); }

std::size_t formatIsoMicroseconds(std::tm const& t, long microseconds, char* out) {
  using namespace boost::posix_time;
  // std::tm counts years from 1900 and months from 0, so tm_year 124 and tm_mon 0 mean January
  // 2024. A date outside the library's range throws.
  ptime time(boost::gregorian::date(static_cast<unsigned short>(t.tm_year + 1900), static_cast<unsigned short>(t.tm_mon + 1),
                                    static_cast<unsigned short>(t.tm_mday)),
             hours(t.tm_hour) + minutes(t.tm_min) + seconds(t.tm_sec) + boost::posix_time::microseconds(microseconds));
  std::string text = qarn::sys::posix::toIsoExtendedString(time, qarn::sys::posix::FormatOption::Microseconds);
  // Leaves room for the terminator: at most 31 characters plus the zero fill the 32 bytes required
  // of the caller.
  std::size_t n = text.size() < 31 ? text.size() : 31;
  std::memcpy(out, text.data(), n);
  out[n] = '\0';
  return n;
}

}  // namespace qarn::logging::impl::sysdep
