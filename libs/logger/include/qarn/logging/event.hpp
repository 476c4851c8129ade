#pragma once

#include <qarn/logging/level.hpp>

#include <string>

namespace qarn::logging::impl {

/// One formatted log line as handed to the sinks; `text` ends in "\n".
struct Event {
  std::string text;
  Level::type level;
};

}  // namespace qarn::logging::impl
