#include <qarn/sys/environment.hpp>

#include "environment_lock.hpp"

#include <boost/thread/lock_guard.hpp>
#include <boost/throw_exception.hpp>

#include <cstdlib>
#include <cstring>
#include <stdexcept>

extern char** environ;

namespace qarn::sys {

namespace {

boost::optional<std::string> readUnlocked(const std::string& name) {
  const char* value = std::getenv(name.c_str());
  if (value == nullptr) {
    return boost::none;
  }
  return std::string(value);
}

}  // namespace

boost::optional<std::string> getenvvar(const std::string& name) {
  boost::lock_guard<boost::mutex> guard(detail::environmentLock());
  return readUnlocked(name);
}

boost::optional<std::string> setenvvar(const std::string& name, const boost::optional<std::string>& value,
                                       bool overwrite) {
  boost::lock_guard<boost::mutex> guard(detail::environmentLock());
  boost::optional<std::string> previous = readUnlocked(name);
  const int rc = value ? ::setenv(name.c_str(), value->c_str(), overwrite ? 1 : 0) : ::unsetenv(name.c_str());
  if (rc < 0) {
    BOOST_THROW_EXCEPTION(std::runtime_error("Changing the environment variable \"" + name + "\" failed"));
  }
  return previous;
}

EnvSequenceType getenvvars() {
  boost::lock_guard<boost::mutex> guard(detail::environmentLock());
  char** entries = environ;
  if (entries == nullptr) {
    // Lets the C library set up its environment before looking again.
    static_cast<void>(std::getenv(""));
    entries = environ;
    if (entries == nullptr) {
      BOOST_THROW_EXCEPTION(std::runtime_error("Environment variables are not available"));
    }
  }
  EnvSequenceType result;
  for (; *entries != nullptr; ++entries) {
    const char* entry = *entries;
    const char* equals = std::strchr(entry, '=');
    if (equals == nullptr || equals == entry) {
      BOOST_THROW_EXCEPTION(std::runtime_error("Invalid environment variable \"" + std::string(entry) + "\" found"));
    }
    result.emplace_back(std::string(entry, equals), std::string(equals + 1));
  }
  return result;
}

namespace utf8 {

boost::optional<std::string> getenvvar(const std::string& name) {
  return qarn::sys::getenvvar(name);
}

boost::optional<std::string> setenvvar(const std::string& name, const boost::optional<std::string>& value,
                                       bool overwrite) {
  return qarn::sys::setenvvar(name, value, overwrite);
}

EnvSequenceType getenvvars() {
  return qarn::sys::getenvvars();
}

}  // namespace utf8

}  // namespace qarn::sys
