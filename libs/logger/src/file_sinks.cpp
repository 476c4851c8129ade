#include <qarn/logging/file_sinks.hpp>

#include "rolling_file_sink.hpp"

#include <qarn/logging/event.hpp>

namespace qarn::logging {

namespace {

bool isFileSink(impl::SinkInfo const& info) { return dynamic_cast<impl::RollingFileSink const*>(info.sink.get()) != nullptr; }

}  // namespace

std::vector<std::string> logFilePaths(Logger const& logger, Level::type level) {
  std::vector<std::string> paths;
  if (!logger.isEnabled(level)) return paths;
  for (auto const& info : logger.implementation().sinks) {
    if (info.level > level || !isFileSink(info)) continue;
    paths.push_back(static_cast<impl::RollingFileSink const&>(*info.sink).path());
  }
  return paths;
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
    Logger copy = logger;
    copy.doLog(level, message);
  }
}

}  // namespace qarn::logging
