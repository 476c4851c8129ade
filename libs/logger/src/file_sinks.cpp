/*
 * Picks the rolling-file sinks out of a logger's sink list, to report their paths and write errors
 * or to direct a record to file sinks or to the others. Each entry point first asks the logger
 * whether the level is enabled, then the loops compare each sink's own level. logDetail writes to
 * the file sinks alone if one takes the level, and otherwise logs through the whole list.
 */
#include <qarn/logging/file_sinks.hpp>

#include "rolling_file_sink.hpp"

#include <qarn/logging/event.hpp>

#include <cstring>

namespace qarn::logging {

namespace {

// A null sink casts to null and so counts as not being a file sink.
bool isFileSink(impl::SinkInfo const& info) { return dynamic_cast<impl::RollingFileSink const*>(info.sink.get()) != nullptr; }

}  // namespace

std::vector<std::string> logFilePaths(Logger const& logger, Level::type level) {
  std::vector<std::string> paths;
  if (!logger.isEnabled(level)) return paths;
  for (auto const& info : logger.implementation().sinks) {
    if (info.level > level || !isFileSink(info)) continue;
    // The static_cast relies on isFileSink having just confirmed the type.
    paths.push_back(static_cast<impl::RollingFileSink const&>(*info.sink).path());
  }
  return paths;
}

std::vector<std::string> failedLogFiles(Logger const& logger, Level::type level) {
  std::vector<std::string> failed;
  if (!logger.isEnabled(level)) return failed;
  for (auto const& info : logger.implementation().sinks) {
    if (info.level > level || !isFileSink(info)) continue;
    auto const& sink = static_cast<impl::RollingFileSink const&>(*info.sink);
    if (int const error = sink.writeError(); error != 0) failed.push_back(sink.path() + ": " + std::strerror(error));
  }
  return failed;
}

void logToSinks(Logger const& logger, Level::type level, std::string const& message, bool files) {
  if (!logger.isEnabled(level)) return;
  impl::Event const event{Logger::Impl::formatLogString(logger.name(), level, message.c_str()), level};
  for (auto const& info : logger.implementation().sinks) {
    if (info.level > level || !info.sink || isFileSink(info) != files) continue;
    try {
      info.sink->write(event);
    } catch (...) {
      // This record is lost for that sink; the others still get it.
    }
  }
}

void logDetail(Logger const& logger, Level::type level, std::string const& message) {
  if (!logger.isEnabled(level)) return;
  if (!logFilePaths(logger, level).empty()) {
    logToSinks(logger, level, message, true);
  } else {
    // doLog is a non-const member, so a const logger needs a copy to call it.
    Logger copy = logger;
    copy.doLog(level, message);
  }
}

}  // namespace qarn::logging
