#pragma once

#include <string>
#include <vector>

namespace qarn::sys::test {

/// Name of the variable that makes the test program act as a child: it runs one probe, writes
/// the result to standard output and exits before any test starts.
inline constexpr const char* childModeVariable = "QARN_SYSUTILS_CHILD_MODE";

struct ChildResult {
  int exitCode = -1;
  std::string output;
};

/// Runs `program` with exactly `arguments` (program name first) and exactly `environment`
/// (plus the child-mode variable set to `mode`, TZ=UTC and LC_ALL=C); collects standard output.
ChildResult runChild(const std::string& program, const std::vector<std::string>& arguments,
                     std::vector<std::string> environment, const std::string& mode);

/// Path of the running test program.
std::string selfPath();

}  // namespace qarn::sys::test
