#pragma once

#include <cstdio>
#include <string>
#include <sys/wait.h>

namespace qarn::test_support {

/// Runs `command` through the shell with its standard error joined to its standard output, which
/// ends up in `output`. Returns the exit code, or -1 when the command could not be started or did
/// not exit by itself.
inline int runCommand(const std::string& command, std::string& output) {
  FILE* pipe = popen((command + " 2>&1").c_str(), "r");
  if (pipe == nullptr) {
    return -1;
  }
  char buffer[512];
  output.clear();
  while (fgets(buffer, sizeof buffer, pipe) != nullptr) {
    output += buffer;
  }
  const int status = pclose(pipe);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace qarn::test_support
