#pragma once

namespace TCLAPS {

class CmdLineInterface;
class ArgException;

/// Writes the texts the parser shows to the user.
class CmdLineOutput {
public:
  virtual ~CmdLineOutput();
  virtual void usage(const CmdLineInterface& parser) = 0;
  virtual void version(const CmdLineInterface& parser) = 0;
  /// Reports the failure; may throw ExitException to have the parser end the process.
  virtual void failure(const CmdLineInterface& parser, const ArgException& e) = 0;
};

}  // namespace TCLAPS
