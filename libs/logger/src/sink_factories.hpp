#pragma once

#include "output_mutex.hpp"

#include <qarn/logging/sink.hpp>
#include <qarn/logging/sink_context.hpp>

#include <boost/shared_ptr.hpp>

#include <string>
#include <unordered_map>

namespace qarn::logging::impl {

struct sink_factory_params {
  SinkContext const& context;
  OutputMutex output;
};

using sink_factory = boost::shared_ptr<ISink> (*)(sink_factory_params);

/// Class name ("qarn.logging.ConsoleSink", ...) to factory; a null sink's factory returns none.
std::unordered_map<std::string, sink_factory> const& sink_factories();

}  // namespace qarn::logging::impl
