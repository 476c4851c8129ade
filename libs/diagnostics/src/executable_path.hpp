#pragma once

#include <string>

namespace qarn::diag::details {

/// Path of the running executable, remembered after the first success; a failure (thrown as
/// boost::system::system_error) is retried on the next call.
std::string executable_path();

}  // namespace qarn::diag::details
