#include "logger_settings.hpp"

#include "configuration_text.hpp"
#include "logger_settings_impl.hpp"
#include "sys_helpers.hpp"

#include <qarn/logging/status.hpp>

#include <boost/filesystem/operations.hpp>
#include <boost/filesystem/path.hpp>
#include <boost/property_tree/xml_parser.hpp>

#include <dlfcn.h>

#include <exception>
#include <iterator>
#include <sstream>

namespace qarn::logging::impl {

char const* const default_logconf =
    "<qarn-logconf><sink name=\"console\" class=\"qarn.logging.ConsoleSink\"/><root level=\"INFO\"><sink "
    "ref=\"console\"/></root></qarn-logconf>";

namespace os {

/// A handle on the running executable for the duration of one configuration search.
class self_holder {
public:
  self_holder() : handle_(::dlopen(nullptr, RTLD_LAZY)) {
    if (!handle_) {
      QARN_LOG_STATUS(Status::ERROR, "Could not acquire handle to executable\n");
      QARN_LOG_STATUS(Status::ERROR,
                      "self_loader could not be initialized. Any attempts to load the initializer functions "
                      "\"qarn_logging_get_logconf\" or \"qarn_logging_get_logconf_path\" will fail\n");
    }
  }
  ~self_holder() {
    if (handle_ && ::dlclose(handle_) != 0) QARN_LOG_STATUS(Status::ERROR, "Could not release handle to executable\n");
  }
  self_holder(self_holder const&) = delete;
  self_holder& operator=(self_holder const&) = delete;

  logconf_hook_t lookup(char const* symbol) const {
    // With the GNU C library a null handle searches the global scope.
    return reinterpret_cast<logconf_hook_t>(::dlsym(handle_ ? handle_ : RTLD_DEFAULT, symbol));
  }

private:
  void* handle_;
};

}  // namespace os

namespace {

[[noreturn]] void terminateWithoutDefault() {
  QARN_LOG_STATUS(Status::ERROR, "Default configuration could not be loaded - program terminate\n");
  std::terminate();
}

log_conf loadDefault() {
  std::istringstream input(default_logconf);
  auto conf = LoggerSettings::Impl::try_safe_load_xml(input);
  if (!conf) terminateWithoutDefault();
  return std::move(*conf);
}

void reportRefusedFile(std::string const& path, ConfigurationText::Outcome outcome) {
  QARN_LOG_STATUS_FMT(Status::ERROR, "qarn-logconf configuration file refused: %s: %s\n", path.c_str(),
                      refusalText(outcome).c_str());
}

// Reads the configuration file that `source` named; a path that cannot be opened, and a file
// that is not a regular one or is too large, are reported.
opt_log_conf loadNamedFile(std::string const& path, char const* source) {
  ConfigurationText file = readConfigurationFile(path);
  if (file.outcome == ConfigurationText::Outcome::cannotOpen) {
    QARN_LOG_STATUS_FMT(Status::ERROR, "%s returned a file path that cannot be opened: %s\n", source, path.c_str());
    return {};
  }
  if (file.outcome != ConfigurationText::Outcome::read) {
    reportRefusedFile(path, file.outcome);
    return {};
  }
  return LoggerSettings::Impl::try_safe_load_xml_text(file.text, "file " + path);
}

// A file beside the executable that does not exist or cannot be opened is passed over
// silently; one that exists but is refused is reported.
opt_log_conf loadFileIfPresent(boost::filesystem::path const& path) {
  boost::system::error_code ec;
  auto st = boost::filesystem::status(path, ec);
  if (ec || st.type() == boost::filesystem::file_not_found || st.type() == boost::filesystem::status_error) return {};
  ConfigurationText file = readConfigurationFile(path.string());
  if (file.outcome == ConfigurationText::Outcome::cannotOpen) return {};
  if (file.outcome != ConfigurationText::Outcome::read) {
    reportRefusedFile(path.string(), file.outcome);
    return {};
  }
  return LoggerSettings::Impl::try_safe_load_xml_text(file.text, "file " + path.string());
}

}  // namespace

LoggerSettings::LoggerSettings(OutputMutex output) : output_(std::move(output)) {
  Impl::try_parse_configuration(*this, Impl::find_configuration());
}

opt_log_conf LoggerSettings::Impl::try_safe_load_xml(std::istream& input) {
  std::string text;
  try {
    text.assign(std::istreambuf_iterator<char>(input), std::istreambuf_iterator<char>());
  } catch (...) {
    QARN_LOG_ACTIVE_EXCEPTION("qarn-logconf configuration could not be parsed");
    return {};
  }
  return try_safe_load_xml_text(text, "stream");
}

opt_log_conf LoggerSettings::Impl::try_safe_load_xml_text(std::string const& text, std::string const& source) {
  if (nestsDeeperThan(text, ConfigurationLimits::maxElementDepth)) {
    QARN_LOG_STATUS_FMT(Status::ERROR, "qarn-logconf configuration refused: %s: elements nested deeper than %zu levels\n",
                        source.c_str(), ConfigurationLimits::maxElementDepth);
    return {};
  }
  try {
    std::istringstream input(text);
    log_conf tree;
    boost::property_tree::read_xml(input, tree);
    return tree;
  } catch (...) {
    QARN_LOG_ACTIVE_EXCEPTION("qarn-logconf configuration could not be parsed");
    return {};
  }
}

opt_log_conf LoggerSettings::Impl::try_safe_conf_xml_load(logconf_hook_t hook) {
  std::string text;
  try {
    hook(&text);
  } catch (...) {
    QARN_LOG_ACTIVE_EXCEPTION("qarn_logging_get_logconf failure");
    return {};
  }
  if (text.empty()) return {};
  return try_safe_load_xml_text(text, "qarn_logging_get_logconf");
}

opt_log_conf LoggerSettings::Impl::try_safe_conf_path_load(logconf_hook_t hook) {
  std::string path;
  try {
    hook(&path);
  } catch (...) {
    QARN_LOG_ACTIVE_EXCEPTION("qarn_logging_get_logconf_path failure");
    return {};
  }
  if (path.empty()) return {};
  return loadNamedFile(path, "qarn_logging_get_logconf_path");
}

opt_log_conf LoggerSettings::Impl::try_safe_conf_path_env_load() {
  boost::optional<std::string> path;
  try {
    path = sysdep::getenvvar("QARN_LOGGING_LOGCONF_PATH");
  } catch (...) {
    QARN_LOG_ACTIVE_EXCEPTION("QARN_LOGGING_LOGCONF_PATH failure");
    return {};
  }
  if (!path || path->empty()) return {};
  return loadNamedFile(*path, "Environment variable QARN_LOGGING_LOGCONF_PATH");
}

log_conf LoggerSettings::Impl::find_configuration() {
  os::self_holder self;
  if (auto hook = self.lookup("qarn_logging_get_logconf")) {
    if (auto conf = try_safe_conf_xml_load(hook)) return std::move(*conf);
  }
  if (auto hook = self.lookup("qarn_logging_get_logconf_path")) {
    if (auto conf = try_safe_conf_path_load(hook)) return std::move(*conf);
  }
  if (auto conf = try_safe_conf_path_env_load()) return std::move(*conf);
  std::string const& exe = sysdep::cachedExecutablePath();
  if (auto conf = loadFileIfPresent(exe + "-qarn-logconf.xml")) return std::move(*conf);
  if (auto conf = loadFileIfPresent(boost::filesystem::path(exe).parent_path() / "qarn-logconf.xml"))
    return std::move(*conf);
  return loadDefault();
}

void LoggerSettings::Impl::try_parse_configuration(LoggerSettings& settings, log_conf const& conf) {
  try {
    parse_configuration(settings, conf);
  } catch (...) {
    QARN_LOG_ACTIVE_EXCEPTION(
        "XML analysis error: The resulting configuration is unusable - Falling back to default configuration");
    parse_configuration(settings, loadDefault());
  }
}

}  // namespace qarn::logging::impl
