#pragma once

#include <functional>
#include <string>

namespace qarn::algorithm::test {

/// Runs `f` and returns the log lines it wrote. The test program logs every level to standard
/// output (configured before the first test), lines as "... [LEVEL] logger: message".
std::string capturedLog(std::function<void()> const& f);

}  // namespace qarn::algorithm::test
