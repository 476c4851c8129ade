#pragma once

#include <cstddef>
#include <functional>
#include <string>

namespace qarn::algorithm::test {

/// Runs `f` and returns the log lines it wrote. The test program logs every level to standard
/// output (configured before the first test), lines as "... [LEVEL] logger: message".
std::string capturedLog(std::function<void()> const& f);

/// How often `needle` occurs in `text`.
std::size_t countOf(std::string const& text, std::string const& needle);

}  // namespace qarn::algorithm::test
