#pragma once

#include <string>

namespace qarn::diag::details {

/// The addr2line program used for stack traces: the absolute path fixed at build time, checked once
/// per process. Empty when it is not an absolute path to an executable file; the first check that
/// finds this writes a one-time message to standard error. The program is never searched on PATH.
std::string addr2line_path();

/// Replaces the configured program, forgets the earlier check and returns the program configured
/// before. For tests, which run a fake addr2line; production code never calls it.
std::string set_addr2line_path(std::string path);

}  // namespace qarn::diag::details
