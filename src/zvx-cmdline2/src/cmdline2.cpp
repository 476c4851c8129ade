#include <zvx-cmdline2/cmdline2.hpp>
#include <zvx-cmdline2/configuration_lines.hpp>

#include <cmdline/arg_exception.hpp>
#include <cmdline/exit_exception.hpp>
#include <cmdline/values_constraint.hpp>
#include <config-file/config_file.hpp>
#include <parameters/parameter.hpp>
#include <parameters/parameter_set.hpp>
#include <qarn/diag/throw.hpp>
#include <qarn/logging/file_sinks.hpp>
#include <qarn/logging/logger_stream.hpp>
#include <qarn/sys/configuration_files.hpp>
#include <qarn/sys/regular_file.hpp>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <set>
#include <sstream>
#include <stdexcept>
#include <vector>

namespace qarn::zvx {

using qarn::logging::Level;
using qarn::logging::LoggerStream;
using qarn::mavo::Parameter;
using qarn::mavo::ParameterSet;

namespace {

char const* const welcomeMessage =
    "zvx-cmdline2: feature finder for LC-MS (3d) and trapped-ion-mobility (4d) acquisitions";

/// Any file-system entry of that name, a dangling symbolic link included.
bool entryExists(std::string const& name) {
  std::error_code ec;
  auto const status = std::filesystem::symlink_status(name, ec);
  return !ec && status.type() != std::filesystem::file_type::not_found;
}

enum class WriteOutcome { Written, NotCreated, NotWritten };

/// Writes all of `text` to a file that must not exist yet (never through a symbolic link).
/// A partly written file is removed.
WriteOutcome writeNewFile(std::string const& name, std::string const& text) {
  int const fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  if (fd < 0) return WriteOutcome::NotCreated;
  std::size_t done = 0;
  bool ok = true;
  while (ok && done < text.size()) {
    ssize_t const n = ::write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      ok = false;
    } else {
      done += static_cast<std::size_t>(n);
    }
  }
  if (::close(fd) != 0) ok = false;
  if (ok) return WriteOutcome::Written;
  ::unlink(name.c_str());
  return WriteOutcome::NotWritten;
}

/// Hands the defaults of optional mapping sources to their targets in every set of the tree
/// (deepest sets first, the root last), as a value written back from the command line would.
void propagateMappedDefaults(ParameterSet& parameters) {
  std::set<std::string> paths;
  for (auto const& key : parameters.getKeys())
    for (auto dot = key.find('.'); dot != std::string::npos; dot = key.find('.', dot + 1)) paths.insert(key.substr(0, dot));
  std::vector<std::string> deepestFirst(paths.begin(), paths.end());
  std::stable_sort(deepestFirst.begin(), deepestFirst.end(), [](std::string const& a, std::string const& b) {
    return std::count(a.begin(), a.end(), '.') > std::count(b.begin(), b.end(), '.');
  });
  for (auto const& path : deepestFirst)
    if (auto set = parameters.findParameterSet(path)) set->propagateOptionalDefaultValues();
  parameters.propagateOptionalDefaultValues();
}

bool isEmptyText(boost::any const& value) {
  auto const* text = boost::any_cast<std::string>(&value);
  return text != nullptr && text->empty();
}

/// A value that cannot be read as its setting's type (such as "nan" or "1e999" for a number)
/// fails with the option named; the message also gives the values the setting admits.
[[noreturn]] void rethrowWithAllowedValues(TCLAPS::ArgException const& e, ParameterSet const& parameters) {
  std::string key = e.argId();
  if (key.size() > 2 && key.front() == '(' && key.back() == ')') key = key.substr(1, key.size() - 2);
  if (key.rfind("--", 0) == 0) key.erase(0, 2);
  Parameter const* parameter = key.empty() ? nullptr : parameters.getParameterObject(key);
  if (parameter == nullptr) throw;
  // A key without a constraint of its own passes its value on to keys that have one.
  std::string allowed;
  if (parameter->getConstraint()) {
    allowed = parameter->getConstraint()->description();
  } else {
    auto const dot = key.rfind('.');
    ParameterSet const* owner = &parameters;
    std::shared_ptr<ParameterSet const> child;
    if (dot != std::string::npos) {
      child = parameters.findParameterSet(key.substr(0, dot));
      owner = child.get();
    }
    if (owner != nullptr) allowed = owner->constraintListToString(owner->getDependentConstraints(*parameter));
  }
  if (allowed.empty()) throw;
  // Some descriptions start with their own verb ("be a list ..."), the others with what follows it.
  std::string const must = allowed.rfind("be ", 0) == 0 ? "' must " : "' must be ";
  QARN_THROW(TCLAPS::ArgException(e.error() + "; '" + key + must + allowed, e.argId(), e.typeDescription()));
}

}  // namespace

char const* const ZorvexCmdLine2::version = ZVX_CMDLINE2_VERSION;

ZorvexCmdLine2::ZorvexCmdLine2() : cmd_(welcomeMessage, ' ', version, true) {}

ZorvexCmdLine2::~ZorvexCmdLine2() = default;

void ZorvexCmdLine2::processArgs(int argc, char const* const* argv, ParameterSet& parameters) {
  auto logger = qarn::logging::Logger::getLogger("qarn.zvx.cmdline");
  _addGeneralArgs();
  _addParameterArgs(parameters);

  std::vector<std::string> words;
  for (int k = 0; k < argc; ++k) words.emplace_back(argv[k] != nullptr ? argv[k] : "");
  try {
    cmd_.parse(words);
  } catch (TCLAPS::ArgException const& e) {
    rethrowWithAllowedValues(e, parameters);
  }
  // "--version" ends the parse after writing the version; nothing else is done then.
  if (versionRequested()) throw TCLAPS::ExitException(0);

  if (wasGiven(*write_)) writeConfigFileAndExit();
  if (wasGiven(*readConfig_)) {
    try {
      readConfigFile(readConfig_->getValue());
    } catch (TCLAPS::ArgException const& e) {
      rethrowWithAllowedValues(e, parameters);
    }
  }

  _fillParameterSet(parameters, logger);

  if (logger.isEnabled(Level::INFO)) LoggerStream(logger, Level::INFO) << parameters.toString();
  // The values of the keys in the form of a configuration file: these lines, written to a file,
  // give the run's values back through --readconfig.
  if (logger.isEnabled(Level::INFO)) {
    std::vector<std::string> keys;
    for (auto const& entry : parameterArgs_) keys.push_back(entry.first);
    LoggerStream(logger, Level::INFO) << "parameters (flat):\n" << configurationLines(parameters, keys);
  }
}

void ZorvexCmdLine2::_addGeneralArgs() {
  std::vector<std::string> const finders{"3d", "4d"};
  auto constraint = std::make_shared<TCLAPS::ValuesConstraint<std::string>>(finders);
  ff_ = std::make_shared<TCLAPS::ValueArg<std::string>>("", "ff", "Which feature finder? 3d or 4d", true, "4d", constraint);
  cmd_.add(ff_);
  write_ = std::make_shared<TCLAPS::SwitchArg>(
      "", "write", "if this is set, exe writes parameters to config file 'zvx.config'.", false);
  cmd_.add(write_);
  readConfig_ = std::make_shared<TCLAPS::ValueArg<std::string>>(
      "", "readconfig", "read parameters from config file given by this parameter", false, configFileName, "string");
  cmd_.add(readConfig_);
}

void ZorvexCmdLine2::_addParameterArgs(ParameterSet const& parameters) {
  for (auto const& key : parameters.getKeys()) {
    Parameter const* parameter = parameters.getParameterObject(key);
    if (parameter == nullptr) QARN_THROW(std::logic_error("getParameterObject returned null"));
    if (parameter->isHidden()) continue;
    auto const& type = parameter->getValue().type();
    if (type == typeid(bool)) {
      _addArg<bool>(key, *parameter, "bool");
    } else if (type == typeid(std::vector<bool>)) {
      _addArg<std::vector<bool>>(key, *parameter, "list of bool");
    } else if (type == typeid(std::vector<std::vector<bool>>)) {
      _addArg<std::vector<std::vector<bool>>>(key, *parameter, "list of list of bool");
    } else if (!_checkAndAdd<int>(key, *parameter, "integer") && !_checkAndAdd<float>(key, *parameter, "float") &&
               !_checkAndAdd<double>(key, *parameter, "double") &&
               !_checkAndAdd<std::string>(key, *parameter, "string")) {
      QARN_THROW(std::logic_error("parameter " + key + ": type not supported by cmdline tool"));
    }
  }
  for (auto const& entry : parameterArgs_) cmd_.add(entry.second);
}

template <class T>
bool ZorvexCmdLine2::_checkAndAdd(std::string const& key, Parameter const& parameter, std::string const& typeName) {
  auto const& type = parameter.getValue().type();
  if (type == typeid(T)) {
    _addArg<T>(key, parameter, typeName);
  } else if (type == typeid(std::vector<T>)) {
    _addArg<std::vector<T>>(key, parameter, "list of " + typeName);
  } else if (type == typeid(std::vector<std::vector<T>>)) {
    _addArg<std::vector<std::vector<T>>>(key, parameter, "list of list of " + typeName);
  } else {
    return false;
  }
  return true;
}

template <class T>
void ZorvexCmdLine2::_addArg(std::string const& key, Parameter const& parameter, std::string const& typeDescription) {
  T value = boost::any_cast<T>(parameter.getValue());
  auto arg = std::make_shared<TCLAPS::ValueArg<T>>("", key, parameter.getDescription(), false, std::move(value),
                                                   typeDescription);
  // The parser does not demand it (the configuration file may give it), but the help shows it;
  // every other key shows the default that a run takes when the key is given nowhere.
  if (parameter.isRequired()) {
    arg->markRequired();
  } else {
    arg->showDefault();
  }
  parameterArgs_[key] = std::move(arg);
}

void ZorvexCmdLine2::_fillParameterSet(ParameterSet& parameters, qarn::logging::Logger& logger) {
  propagateMappedDefaults(parameters);
  for (auto const& [key, arg] : parameterArgs_) {
    Parameter const* parameter = parameters.getParameterObject(key);
    bool const required = parameter != nullptr && parameter->isRequired();
    // Only values given on the command line or in the configuration file are written: a
    // parameter given nowhere keeps its state, so a missing required one is caught later. An
    // empty text for a required key ("analysisDirectory=", as "--write" writes an unset key, or
    // --analysisDirectory "") gives nothing: it would otherwise pass for a value (the working
    // directory).
    if (wasGiven(*arg) && !(required && isEmptyText(arg->getValueAny()))) {
      parameters.setParameterValue(key, arg->getValueAny());
      continue;
    }
    if (required) {
      // The derived parameters may still set it; when they do not, the failure names it.
      requiredNotGiven_.push_back(key);
      qarn::logging::logDetail(logger, Level::WARN, "required argument not set: " + key);
    }
  }
}

void ZorvexCmdLine2::writeConfigFileAndExit() {
  std::string const name = configFileName;
  // The messages name the file by its full path: the working directory is easily forgotten.
  std::error_code ec;
  std::filesystem::path const where = std::filesystem::absolute(name, ec);
  std::string const shown = ec ? name : where.string();
  if (entryExists(name)) {
    std::cout << "Config file '" << shown << "' exists already: not written. Remove it or run --write in another folder."
              << std::endl;
    throw TCLAPS::ExitException(1);
  }
  auto text = std::make_shared<std::ostringstream>();
  if (!qarn::cmdline::writeConfig(cmd_, text)) throw TCLAPS::ExitException(1);
  switch (writeNewFile(name, text->str())) {
    case WriteOutcome::Written:
      std::cout << "Wrote every key with its value to '" << shown << "'." << std::endl;
      throw TCLAPS::ExitException(0);
    case WriteOutcome::NotCreated:
      std::cout << "Could not open output stream for config file '" << shown << "'." << std::endl;
      break;
    case WriteOutcome::NotWritten:
      std::cout << "Could not write config file '" << shown << "'." << std::endl;
      break;
  }
  throw TCLAPS::ExitException(1);
}

void ZorvexCmdLine2::readConfigFile(std::string const& name) {
  // A configuration file that was named but cannot be read fails the run at once: going on
  // would only end later in a list of keys that the file was meant to give.
  if (!entryExists(name)) {
    QARN_THROW(std::runtime_error("Config file '" + name + "' (given by --readconfig) does not exist."));
  }
  // Only regular files are read: a directory reads as empty and a pipe may never end.
  if (std::string const why = qarn::sys::notARegularFile(name); !why.empty()) {
    QARN_THROW(std::runtime_error("Config file '" + name + "' (given by --readconfig) cannot be read: " + why + "."));
  }
  std::error_code ec;
  std::uintmax_t const size = std::filesystem::file_size(name, ec);
  std::ifstream stream;
  if (!ec) stream.open(name, std::ios::in | std::ios::binary);
  if (!stream.is_open()) {
    QARN_THROW(std::runtime_error("Config file '" + name + "' (given by --readconfig) cannot be opened for reading: " +
                                  std::strerror(errno) + "."));
  }
  if (size > qarn::sys::maxConfigurationFileSize) {
    QARN_THROW(std::runtime_error("Config file '" + name + "' is too large: " + std::to_string(size) + " bytes, at most " +
                                  std::to_string(qarn::sys::maxConfigurationFileSize) + " are read."));
  }
  qarn::cmdline::readConfig(cmd_, stream, true, '=');
  if (stream.bad()) QARN_THROW(std::runtime_error("Config file '" + name + "' could not be read to its end."));
}

bool ZorvexCmdLine2::wasGiven(TCLAPS::Arg const& arg) const { return arg.isSet() && !arg.isExclusiveSet(); }

bool ZorvexCmdLine2::versionRequested() const {
  for (auto const& arg : cmd_.getArgList())
    if (arg->getName() == "version" && wasGiven(*arg)) return true;
  return false;
}

}  // namespace qarn::zvx
