/*
 * Turns a message into one text line and passes it to a logger's sinks. log checks the level and
 * calls doLog, which does not check the logger's level again, so other callers must do so first.
 * doLog formats the line once and offers the same event to each sink whose level admits it.
 */
#include <qarn/logging/logger.hpp>

#include "sys_helpers.hpp"

#include <boost/throw_exception.hpp>

#include <sys/time.h>

#include <cstdio>
#include <cstring>
#include <ctime>
#include <stdexcept>

namespace qarn::logging {

Logger::Logger(Init init) : impl_(std::move(init.impl)) {}

void Logger::throwInvalidLevel(int level) {
  BOOST_THROW_EXCEPTION(std::runtime_error("Invalid logging level (ordinal value: " + std::to_string(level) + ")"));
}

bool Logger::Impl::isEnabled(Level::type lvl) const {
  // As unsigned, a negative level becomes huge, so one comparison rejects it along with values
  // above FATAL.
  if (static_cast<unsigned>(lvl) > static_cast<unsigned>(Level::FATAL)) throwInvalidLevel(lvl);
  return lvl >= level;
}

char const* Logger::Impl::toLevelName(Level::type lvl) {
  static char const* const names[] = {"TRACE", "DEBUG", "INFO ", "WARN ", "ERROR", "FATAL"};
  if (static_cast<unsigned>(lvl) > static_cast<unsigned>(Level::FATAL)) throwInvalidLevel(lvl);
  return names[lvl];
}

std::string Logger::Impl::formatLogString(std::string const& name, Level::type level, char const* message) {
  char const* word = toLevelName(level);  // padded to five characters
  timeval tv{};
  ::gettimeofday(&tv, nullptr);
  std::tm local{};
  time_t secs = tv.tv_sec;
  if (!::localtime_r(&secs, &local))
    BOOST_THROW_EXCEPTION(std::runtime_error("could not convert calendar time to local time"));
  char head[96];
  std::size_t len = impl::sysdep::formatIsoMicroseconds(local, static_cast<long>(tv.tv_usec), head);
  // Adds at most 26 characters. Example: low id bits 0x1a2b at WARN give " [tid=0x1a2b] [WARN ] ".
  int more = std::snprintf(head + len, sizeof head - len, " [tid=0x%x] [%s] ",
                           static_cast<unsigned>(impl::sysdep::currentThreadIdBits() & 0xffffffffu), word);
  if (more > 0) len += static_cast<std::size_t>(more);
  std::size_t messageLength = message ? std::strlen(message) : 0;
  std::string line;
  // The 3 covers the colon, the space and the newline, so the appends below need no further
  // allocation.
  line.reserve(len + name.size() + messageLength + 3);
  line.append(head, len);
  line += name;
  line += ": ";
  line.append(message ? message : "", messageLength);
  line += '\n';
  return line;
}

void Logger::log(Level::type level, char const* message) {
  if (!isEnabled(level)) return;
  doLog(level, message ? message : "");
}

void Logger::doLog(Level::type level, std::string const& message) {
  // Tested before formatting, so a logger without sinks skips the clock and string work.
  if (impl_->sinks.empty()) return;
  impl::Event event{Impl::formatLogString(impl_->name, level, message.c_str()), level};
  for (auto const& info : impl_->sinks) {
    if (info.level <= level) info.sink->write(event);
  }
}

}  // namespace qarn::logging
