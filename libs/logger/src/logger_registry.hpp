#pragma once

#include "logger_settings.hpp"
#include "module_lifetime.hpp"
#include "output_mutex.hpp"

#include <qarn/logging/logger.hpp>

#include <boost/thread/lock_guard.hpp>
#include <boost/thread/mutex.hpp>

#include <string>
#include <unordered_map>

namespace qarn::logging::impl {

/// The process's loggers by name, with the configuration they are built from and the output
/// mutex of the console sinks. Created by the first `Logger::getLogger`, destroyed at exit.
class LoggerMapWrapper {
public:
  LoggerMapWrapper();

  /// The logger of `name`, created and validated on first request.
  Logger get(char const* name);

  /// True for one or more dot-separated segments of [A-Za-z][A-Za-z0-9_-]*.
  static bool isValidLoggerName(std::string const& name);

private:
  module_lifetime module_;
  boost::mutex mutex_;
  OutputMutex output_;
  LoggerSettings settings_;
  std::unordered_map<std::string, Logger> loggers_;
};

}  // namespace qarn::logging::impl
