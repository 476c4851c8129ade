#pragma once

#include <functional>
#include <string>

namespace data_format_test {

/// Runs `f` and returns the log lines it wrote. The test program logs every level to standard
/// output (configured before the first test), lines as "... [LEVEL] logger: message".
std::string capturedLog(const std::function<void()>& f);

}  // namespace data_format_test
