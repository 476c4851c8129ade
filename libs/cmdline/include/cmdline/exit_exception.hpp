#pragma once

namespace TCLAPS {

/// Carries a process exit status from the output to the parser, which ends the process with it.
class ExitException {
public:
  explicit ExitException(int status) : status_(status) {}
  int getExitStatus() const { return status_; }

private:
  int status_;
};

}  // namespace TCLAPS
