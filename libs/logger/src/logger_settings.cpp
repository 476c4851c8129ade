/*
 * Reads the sink, root and logger elements of a configuration and works out the level and sinks
 * for a logger name. Parsing is one pass in document order: sinks first, then one root, then
 * loggers, and a breach of that order throws. A sink element is only recorded when met;
 * resolve_sink_reference builds the sink once something refers to it. get_params later searches
 * the stored entries from the full name up through its dotted prefixes and falls back to the root.
 */
#include "logger_settings.hpp"

#include "logger_settings_impl.hpp"
#include "map_sink_context.hpp"
#include "sink_factories.hpp"

#include <qarn/logging/level_translator.hpp>

#include <boost/throw_exception.hpp>

#include <algorithm>
#include <stdexcept>

namespace qarn::logging::impl {

namespace {

[[noreturn]] void fail(std::string const& text) { BOOST_THROW_EXCEPTION(std::runtime_error(text)); }

bool isValidSinkName(std::string const& name) {
  if (name.empty()) return false;
  return std::all_of(name.begin(), name.end(), [](char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == ':' || c == '.' ||
           c == '-' || c == '_';
  });
}

// The level attribute of an element, when present; a text that is not a level word throws
// the tree library's conversion error.
boost::optional<Level::type> optionalLevel(log_conf const& element) {
  auto attr = element.get_child_optional("<xmlattr>.level");
  if (!attr) return boost::none;
  return attr->get_value<Level::type>(LevelTranslator());
}

}  // namespace

LoggerSettings::LoggerSettings(OutputMutex output, log_conf const& document) : output_(std::move(output)) {
  Impl::parse_configuration(*this, document);
}

void LoggerSettings::Impl::parse_configuration(LoggerSettings& settings, log_conf const& conf) {
  settings.root_level_ = Level::INFO;
  settings.root_sinks_.clear();
  settings.loggers_.clear();
  // Lives only for this call. A definition that nothing refers to never reaches its factory.
  sink_setting_map sinks;
  std::size_t sinkCount = 0;
  bool rootSeen = false;

  auto resolveReferences = [&](log_conf const& element, std::vector<SinkInfo>& out, bool& nullReferenced) {
    bool any = false;
    for (auto const& child : element) {
      if (child.first != "sink") continue;
      any = true;
      // get without a default throws when the ref attribute is missing.
      SinkInfo info = resolve_sink_reference(child.second.get<std::string>("<xmlattr>.ref"), sinks, settings.output_);
      // A null sink adds no entry but is noted, so that get_params can tell it from having no
      // reference at all.
      if (info.sink) out.push_back(std::move(info));
      else nullReferenced = true;
    }
    return any;
  };

  log_conf const& top = conf.get_child("qarn-logconf");
  if (top.empty()) fail("No <sink> element found");
  for (auto const& child : top) {
    log_conf const& element = child.second;
    if (child.first == "sink") {
      if (rootSeen) fail("<root> element before <sink> element");
      ++sinkCount;
      auto name = element.get<std::string>("<xmlattr>.name");
      if (!isValidSinkName(name)) fail("Invalid sink name provided: '" + name + "'");
      Level::type level = optionalLevel(element).value_or(Level::TRACE);
      if (sinks.count(name)) fail("<sink> element with duplicate name '" + name + "' found");
      auto cls = element.get<std::string>("<xmlattr>.class");
      if (!sink_factories().count(cls)) fail("<sink> element with unknown class attribute '" + cls + "'");
      sink_setting setting;
      setting.cls = cls;
      // Points into conf, which must stay unchanged during the parse because the factory reads the
      // element later.
      setting.element = &element;
      setting.level = level;
      sinks.emplace(name, std::move(setting));
    } else if (child.first == "root") {
      if (rootSeen) fail("Duplicate <root> element found");
      if (sinkCount == 0) fail("No <sink> element before <root> element");
      settings.root_level_ = element.get<Level::type>("<xmlattr>.level", LevelTranslator());
      bool ignored = false;
      // A reference to a null sink also satisfies this check, as resolveReferences reports whether
      // a sink child was present.
      if (!resolveReferences(element, settings.root_sinks_, ignored)) fail("No <sink> reference within <root> element");
      rootSeen = true;
    } else if (child.first == "logger") {
      if (!rootSeen) fail("No <root> element before <logger> element");
      auto name = element.get<std::string>("<xmlattr>.name");
      if (settings.loggers_.count(name)) fail("<logger> element with duplicate name '" + name + "' found");
      logger_setting setting;
      // Without its own level a logger takes the root's, not a parent's: with root INFO and "net"
      // at DEBUG, such an entry for "net.http" gets INFO.
      setting.level = optionalLevel(element).value_or(settings.root_level_);
      resolveReferences(element, setting.sinks, setting.null_referenced);
      settings.loggers_.emplace(name, std::move(setting));
    }
  }
  if (sinkCount == 0) fail("No <sink> element found");
  if (!rootSeen) fail("No <root> element found");
}

LoggerParams LoggerSettings::get_params(char const* name) const {
  LoggerParams params;
  params.name = name;
  Level::type level = root_level_;
  std::vector<SinkInfo> const* sinks = &root_sinks_;
  if (!loggers_.empty()) {
    std::string key = params.name;
    while (!key.empty()) {
      if (auto it = loggers_.find(key); it != loggers_.end()) {
        level = it->second.level;
        // An entry without sink references keeps the root's sinks. One whose references all gave
        // null uses its own empty list and so writes nowhere.
        if (!it->second.sinks.empty() || it->second.null_referenced) sinks = &it->second.sinks;
        break;
      }
      auto dot = key.rfind('.');
      if (dot == std::string::npos) break;
      // Drops the last segment: "net.http.client" is followed by "net.http", then "net", and the
      // first entry found wins.
      key.resize(dot);
    }
  }
  Level::type lowest = Level::FATAL;
  for (auto const& info : *sinks) lowest = std::min(lowest, info.level);
  // Lets the logger's level check reject what no sink would take: DEBUG with sinks at WARN and
  // ERROR gives WARN, while ERROR with a TRACE sink stays ERROR.
  params.level = std::max(level, lowest);
  params.sinks = *sinks;
  return params;
}

}  // namespace qarn::logging::impl
