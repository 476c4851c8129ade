#pragma once

#include <cstddef>
#include <functional>
#include <string>

namespace qarn::test_support {

/// Runs `f` and returns the log lines it wrote. A test program that uses this logs every level
/// to standard output (configured before its first test), lines as "... [LEVEL] logger: message".
/// When `f` throws, the capture is ended and the exception passes on.
std::string capturedLog(std::function<void()> const& f);

/// The messages of the lines of `log` that contain "[<level>] <logger>: ", one per line.
std::string linesOf(std::string const& log, std::string const& level, std::string const& logger);

/// How often `needle` occurs in `text` (occurrences do not overlap).
std::size_t countOf(std::string const& text, std::string const& needle);

}  // namespace qarn::test_support
