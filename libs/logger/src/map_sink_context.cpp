/*
 * Builds a sink on the first reference to its definition and returns the same one afterwards. A
 * factory can resolve further sinks through its context and so re-enter this function; the
 * creating mark turns a cycle into an exception instead of endless recursion.
 */
#include "map_sink_context.hpp"

#include "sink_factories.hpp"

#include <boost/throw_exception.hpp>

#include <stdexcept>

namespace qarn::logging::impl {

namespace {

// Clears the "creating" mark however the factory ends.
struct CreatingMark {
  explicit CreatingMark(sink_setting& s) : setting(s) { setting.creating = true; }
  ~CreatingMark() { setting.creating = false; }
  sink_setting& setting;
};

}  // namespace

SinkInfo resolve_sink_reference(std::string const& name, sink_setting_map& sinks, OutputMutex const& output) {
  auto it = sinks.find(name);
  if (it == sinks.end()) BOOST_THROW_EXCEPTION(std::runtime_error("Unknown <sink> reference '" + name + "'"));
  sink_setting& setting = it->second;
  if (!setting.created) {
    if (setting.creating)
      BOOST_THROW_EXCEPTION(std::runtime_error("Cyclic <sink> reference '" + name + "'"));
    CreatingMark mark(setting);
    MapSinkContext context(*setting.element, sinks, output);
    setting.sink = sink_factories().at(setting.cls)(sink_factory_params{context, output});
    // Reached only if the factory returned. A null sink also counts as created, so its factory is
    // not run again.
    setting.created = true;
  }
  return SinkInfo{setting.sink, setting.level};
}

}  // namespace qarn::logging::impl
