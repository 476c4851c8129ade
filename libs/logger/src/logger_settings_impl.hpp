#pragma once

#include "logger_settings.hpp"

#include <boost/optional.hpp>

#include <istream>
#include <string>

namespace qarn::logging::impl {

using opt_log_conf = boost::optional<log_conf>;

/// Configuration hook a program may export: fills the string it is given.
using logconf_hook_t = void (*)(std::string*);

/// The document used when no other configuration is found or a found one is unusable.
extern char const* const default_logconf;

struct LoggerSettings::Impl {
  // Discovery
  static log_conf find_configuration();
  static opt_log_conf try_safe_load_xml(std::istream& input);
  /// Reads a document from its text; `source` names it in the status line of a refusal
  /// (elements nested deeper than ConfigurationLimits::maxElementDepth).
  static opt_log_conf try_safe_load_xml_text(std::string const& text, std::string const& source);
  static opt_log_conf try_safe_conf_xml_load(logconf_hook_t hook);
  static opt_log_conf try_safe_conf_path_load(logconf_hook_t hook);
  static opt_log_conf try_safe_conf_path_env_load();
  static void try_parse_configuration(LoggerSettings& settings, log_conf const& conf);
  // Grammar
  static void parse_configuration(LoggerSettings& settings, log_conf const& conf);
};

}  // namespace qarn::logging::impl
