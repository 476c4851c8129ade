#pragma once

#include "output_mutex.hpp"

#include <qarn/logging/sink.hpp>
#include <qarn/logging/sink_context.hpp>

#include <boost/shared_ptr.hpp>

#include <string>
#include <unordered_map>

namespace qarn::logging::impl {

/// One sink definition of the document being read.
struct sink_setting {
  std::string cls;
  log_conf const* element = nullptr;
  boost::shared_ptr<ISink> sink;
  Level::type level = Level::TRACE;
  bool created = false;
  bool creating = false;  // its factory is running: a reference now is a cycle
};

using sink_setting_map = std::unordered_map<std::string, sink_setting>;

/// The sink of a definition, created by its class's factory on first request; every reference
/// to one definition shares one sink. Throws for an unknown name and for a reference cycle.
SinkInfo resolve_sink_reference(std::string const& name, sink_setting_map& sinks, OutputMutex const& output);

/// The context handed to sink factories while one document is read.
class MapSinkContext final : public SinkContext {
public:
  MapSinkContext(log_conf const& element, sink_setting_map& sinks, OutputMutex output)
      : SinkContext(element), sinks_(sinks), output_(std::move(output)) {}

  SinkInfo get_sink_info(std::string const& name) const override {
    return resolve_sink_reference(name, sinks_, output_);
  }

private:
  sink_setting_map& sinks_;
  OutputMutex output_;
};

}  // namespace qarn::logging::impl
