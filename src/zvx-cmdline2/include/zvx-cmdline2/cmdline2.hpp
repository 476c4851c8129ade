#pragma once

#include <cmdline/cmd_line.hpp>
#include <cmdline/switch_arg.hpp>
#include <cmdline/value_arg.hpp>

#include <qarn/logging/logger.hpp>

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace qarn::mavo {
class Parameter;
class ParameterSet;
}  // namespace qarn::mavo

namespace qarn::zvx {

/// The feature finder's command line: one value option per visible parameter of the workflow's
/// parameter tree (named by its full dotted key), plus "--ff", "--write" and "--readconfig".
///
/// `processArgs` parses the words, optionally writes all option values to "zvx.config" and ends
/// the program, optionally reads values from a configuration file (whose values win over the
/// command line), and writes the values that were given back into the tree. Parameters that
/// were given nowhere keep their state, so the workflow's check of required parameters sees
/// which ones are missing.
///
/// Ending the program is signalled by throwing TCLAPS::ExitException with the exit status; the
/// caller turns it into the process's exit status after releasing its objects.
class ZorvexCmdLine2 {
public:
  /// Name of the configuration file written by "--write", relative to the working directory.
  static constexpr char const* configFileName = "zvx.config";
  /// The program's version, as "--version" writes it.
  static char const* const version;

  ZorvexCmdLine2();
  ZorvexCmdLine2(ZorvexCmdLine2 const&) = delete;
  ZorvexCmdLine2& operator=(ZorvexCmdLine2 const&) = delete;
  ~ZorvexCmdLine2();

  /// Builds the options from `parameters`, parses `argv` (program name first) and fills the
  /// tree. Call once per object. Throws the parser's exceptions on bad words,
  /// std::logic_error for a parameter type without command-line form, the tree's exceptions for
  /// rejected values, and TCLAPS::ExitException after "--write" (0 when written, with the file's
  /// path on standard output; 1 when the file exists, which is left as it was, or could not be
  /// written) and after "--version" (0).
  void processArgs(int argc, char const* const* argv, qarn::mavo::ParameterSet& parameters);

  TCLAPS::CmdLine const& getCmdLine() const { return cmd_; }
  /// The required keys given neither on the command line nor in the configuration file (an
  /// empty text counts as not given), in key order; known after `processArgs`. Each is also
  /// logged at WARN for the log files ("required argument not set: <key>").
  std::vector<std::string> const& requiredNotGiven() const { return requiredNotGiven_; }
  /// The parameter options by full dotted key.
  std::map<std::string, std::shared_ptr<TCLAPS::Arg>> const& getParameterArgs() const { return parameterArgs_; }

private:
  void _addGeneralArgs();
  void _addParameterArgs(qarn::mavo::ParameterSet const& parameters);
  template <class T>
  bool _checkAndAdd(std::string const& key, qarn::mavo::Parameter const& parameter, std::string const& typeName);
  template <class T>
  void _addArg(std::string const& key, qarn::mavo::Parameter const& parameter, std::string const& typeDescription);
  void _fillParameterSet(qarn::mavo::ParameterSet& parameters, qarn::logging::Logger& logger);

  /// The "--write" path; always throws TCLAPS::ExitException.
  [[noreturn]] void writeConfigFileAndExit();
  /// The "--readconfig" path; a file that does not exist, is no regular file or cannot be opened
  /// fails the run (std::runtime_error naming the file and the reason).
  void readConfigFile(std::string const& name);
  bool wasGiven(TCLAPS::Arg const& arg) const;
  bool versionRequested() const;

  TCLAPS::CmdLine cmd_;
  std::shared_ptr<TCLAPS::SwitchArg> write_;
  std::shared_ptr<TCLAPS::ValueArg<std::string>> readConfig_;
  std::shared_ptr<TCLAPS::ValueArg<std::string>> ff_;
  std::map<std::string, std::shared_ptr<TCLAPS::Arg>> parameterArgs_;
  std::vector<std::string> requiredNotGiven_;
};

}  // namespace qarn::zvx
