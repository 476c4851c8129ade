#pragma once

#include <functional>
#include <string>

namespace tims_test {

/// Runs `f` and returns the log lines it wrote. The test program logs every level to standard
/// output (configured before the first test), lines as "... [LEVEL] logger: message".
std::string capturedLog(const std::function<void()>& f);

/// The lines of `log` that contain "[<level>] <logger>: ".
std::string linesOf(const std::string& log, const std::string& level, const std::string& logger);

}  // namespace tims_test
