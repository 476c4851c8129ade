#pragma once

#include "logger_params.hpp"
#include "output_mutex.hpp"

#include <qarn/logging/sink_context.hpp>

#include <string>
#include <unordered_map>
#include <vector>

namespace qarn::logging::impl {

/// The logging configuration of the process: the root logger's level and sinks and the
/// entries of individually configured loggers. Read-only once built.
class LoggerSettings {
public:
  /// Searches the configuration document (hooks, QARN_LOGGING_LOGCONF_PATH, files beside the
  /// executable, built-in default) and parses it; an unusable document is reported and the
  /// built-in default is used instead.
  explicit LoggerSettings(OutputMutex output);
  /// Parses the given document; throws on its first error.
  LoggerSettings(OutputMutex output, log_conf const& document);

  /// The level and sinks of `name`: the nearest configured dotted prefix, else the root;
  /// the level is raised to the lowest sink level (FATAL without sinks).
  LoggerParams get_params(char const* name) const;

  Level::type root_level() const { return root_level_; }
  std::vector<SinkInfo> const& root_sinks() const { return root_sinks_; }

  struct Impl;

private:
  friend struct Impl;

  struct logger_setting {
    Level::type level = Level::INFO;
    std::vector<SinkInfo> sinks;
    bool null_referenced = false;
  };

  OutputMutex output_;
  std::unordered_map<std::string, logger_setting> loggers_;
  Level::type root_level_ = Level::INFO;
  std::vector<SinkInfo> root_sinks_;
};

}  // namespace qarn::logging::impl
