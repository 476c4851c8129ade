/*
 * Maps the class names used in the configuration to functions that build the matching sink. Each
 * generator takes the same parameter struct and picks what its sink needs: the shared output
 * mutex, the configuration element, or the whole context. Exceptions from a sink's constructor
 * pass through to the caller.
 */
#include "sink_factories.hpp"

#include "async_sink.hpp"
#include "console_sink.hpp"
#include "debug_output_sink.hpp"
#include "rolling_file_sink.hpp"
#include "stderr_sink.hpp"
#include "stdout_sink.hpp"

#include <boost/make_shared.hpp>

namespace qarn::logging::impl {

namespace {

// Returns an empty pointer, so a caller must test the result before using it.
boost::shared_ptr<ISink> null_sink_generator(sink_factory_params) { return {}; }

boost::shared_ptr<ISink> console_sink_generator(sink_factory_params p) {
  return boost::make_shared<ConsoleSink>(p.output, p.context.element());
}

boost::shared_ptr<ISink> stdout_sink_generator(sink_factory_params p) {
  return boost::make_shared<StdOutSink>(p.output, p.context.element());
}

boost::shared_ptr<ISink> stderr_sink_generator(sink_factory_params p) {
  return boost::make_shared<StdErrSink>(p.output, p.context.element());
}

boost::shared_ptr<ISink> debug_output_sink_generator(sink_factory_params p) {
  return boost::make_shared<DebugOutputSink>(p.output);
}

boost::shared_ptr<ISink> rolling_file_sink_generator(sink_factory_params p) {
  return boost::make_shared<RollingFileSink>(p.context.element());
}

// Hands over the whole context, not just its element as the other configured sinks receive.
boost::shared_ptr<ISink> async_sink_generator(sink_factory_params p) {
  return boost::make_shared<AsyncSink>(p.context);
}

}  // namespace

std::unordered_map<std::string, sink_factory> const& sink_factories() {
  // Built on the first call, with initialisation that is thread-safe by the language, and constant
  // afterwards, so lookups need no lock.
  static std::unordered_map<std::string, sink_factory> const table = {
      {"qarn.logging.NullSink", &null_sink_generator},
      {"qarn.logging.ConsoleSink", &console_sink_generator},
      {"qarn.logging.StdOutSink", &stdout_sink_generator},
      {"qarn.logging.StdErrSink", &stderr_sink_generator},
      {"qarn.logging.DebugOutputSink", &debug_output_sink_generator},
      {"qarn.logging.RollingFileSink", &rolling_file_sink_generator},
      {"qarn.logging.AsyncSink", &async_sink_generator},
  };
  return table;
}

}  // namespace qarn::logging::impl
