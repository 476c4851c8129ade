#pragma once

#include <qarn/logging/level.hpp>

#include <boost/shared_ptr.hpp>

#include <string>

namespace qarn::logging::impl {

/// One formatted log line as handed to the sinks; `text` ends in "\n".
struct Event {
  std::string text;
  Level::type level;
};

/// Abstract base of every sink. `write` may be called concurrently; each sink serialises itself.
class ISink {
public:
  virtual ~ISink() = default;
  virtual void write(Event const& event) = 0;
};

/// One entry of a logger's sink list: the shared sink and the threshold of its definition.
struct SinkInfo {
  boost::shared_ptr<ISink> sink;
  Level::type level = Level::TRACE;
};

}  // namespace qarn::logging::impl
