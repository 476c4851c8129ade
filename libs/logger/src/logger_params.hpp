#pragma once

#include <qarn/logging/level.hpp>
#include <qarn/logging/sink_info.hpp>

#include <string>
#include <vector>

namespace qarn::logging::impl {

/// The effective level and sink list of one named logger.
struct LoggerParams {
  std::string name;
  Level::type level = Level::FATAL;
  std::vector<SinkInfo> sinks;
};

}  // namespace qarn::logging::impl
