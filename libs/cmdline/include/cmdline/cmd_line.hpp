#pragma once

#include <cmdline/cmd_line_interface.hpp>

namespace TCLAPS {

class ArgException;

/// The command-line parser: holds the options (newest first), the exclusive-or groups and
/// the output, offers every word to the options and checks required options.
///
/// The parser always holds the ignore-rest switch ("--"); with help and version on it also
/// holds "-h"/"--help" (writes the usage and ends the process with status 0) and
/// "--version" (writes the version and ends the parse).
class CmdLine : public CmdLineInterface {
public:
  CmdLine(const std::string& message, char delimiter = ' ', const std::string& version = "none",
          bool helpAndVersion = true);
  ~CmdLine() override;

  CmdLine(const CmdLine&) = delete;
  CmdLine& operator=(const CmdLine&) = delete;

  /// Adds an option; its delimiter becomes the parser's. An empty handle or an option with
  /// the same flag or long name as one already added is a failure.
  void add(std::shared_ptr<Arg> a) override;
  void xorAdd(std::shared_ptr<Arg> a, std::shared_ptr<Arg> b) override;
  /// Adds the group and its members, each made required with the label "OR required".
  void xorAdd(std::vector<std::shared_ptr<Arg>>& group) override;
  void parse(int argc, const char* const* argv) override;
  /// Parses the words; args[0] is the program name and is removed. The ignore-rest state is
  /// off when the parse starts and again when it ends, whatever the parse met.
  void parse(std::vector<std::string>& args);

  std::shared_ptr<CmdLineOutput> getOutput() const override;
  void setOutput(std::shared_ptr<CmdLineOutput> output) override;
  std::string getVersion() const override;
  std::string getProgramName() const override;
  const ArgList& getArgList() const override;
  const XorGroups& getXorHandler() const override;
  char getDelimiter() const override;
  const std::string& getMessage() const override;
  bool hasHelpAndVersion() const override;
  /// Returns every option to unset and empties the program name.
  void reset() override;

  /// Exception handling off (the default): throws an ArgException with the texts of `e`.
  /// On: the output reports `e` and the process ends with the status it asks for.
  void handleException(const ArgException& e);
  void missingArgsException();

  void setExceptionHandling(bool on) { handleExceptions_ = on; }
  bool getExceptionHandling() const { return handleExceptions_; }

private:
  void constructor();

  ArgList argList_;
  std::string progName_ = "not_set_yet";
  std::string message_;
  std::string version_;
  int numRequired_ = 0;
  char delimiter_;
  XorGroups xorGroups_;
  std::shared_ptr<CmdLineOutput> output_;
  bool handleExceptions_ = false;
  bool helpAndVersion_;
};

}  // namespace TCLAPS
