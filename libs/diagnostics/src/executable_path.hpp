#pragma once

#include <string>

namespace qarn::diag::details {

/// Absolute path of the running executable, read from the /proc link of this process.
/// Throws boost::system::system_error "Executable path could not be determined".
std::string read_executable_path();

/// read_executable_path(), remembered after the first success; a failure is retried on the next call.
std::string executable_path();

}  // namespace qarn::diag::details
