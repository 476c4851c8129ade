#pragma once

#include "temp_dir.hpp"

#include <chrono>
#include <string>
#include <utility>
#include <vector>

namespace qarn::logging::test {

/// A probe still running after this long is killed; its status is then kProbeKilled.
inline constexpr std::chrono::seconds kProbeTimeLimit{30};
inline constexpr int kProbeKilled = -2;

struct ProbeResult {
  int status = -1;
  std::string out;
  std::string err;
};

/// Runs a copy of the logger probe program as `<dir>/bin/tool` with `args`, a clean environment
/// (TZ=UTC, LC_ALL=C, HOME=<dir>, sanitizer options) plus `env`, and the folder as working
/// directory. Returns its exit status and what it wrote to standard output and standard error.
ProbeResult runProbe(TempDir const& dir, std::vector<std::string> const& args,
                     std::vector<std::pair<std::string, std::string>> const& env = {});

/// Folder of the probe copy in `dir`, where the files beside the executable go.
std::string probeBinDir(TempDir const& dir);

}  // namespace qarn::logging::test
