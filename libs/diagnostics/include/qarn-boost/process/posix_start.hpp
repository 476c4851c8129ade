#pragma once

#include <qarn-boost/process/context.hpp>
#include <qarn-boost/process/error_flag.hpp>
#include <qarn-boost/process/posix_setup.hpp>
#include <qarn-boost/process/stream_info.hpp>

#include <string>
#include <vector>

namespace qarn_boost::process {
inline namespace v1_posix_mfd1024 {
namespace detail {

/// Forks and executes `executable` with `arguments` (argument 0 first) and exactly `env`.
/// `input` (descriptor 0) and `output` (descriptors 1 and 2) describe the child's descriptors; every
/// other descriptor is closed in the child. In the parent the child's ends of the pipes are closed.
/// Returns the process id. Throws boost::system::system_error "fork(2) failed".
int posix_start(std::string const& executable, std::vector<std::string> const& arguments, environment const& env,
                info_map& input, info_map& output, posix_setup const& setup);

/// Writes the report of a set-up failure to descriptor 2 and ends the child with status 1.
/// Async-signal-safe: allocates nothing.
[[noreturn]] void report_and_exit_(error_flag const& error) noexcept;

}  // namespace detail
}  // namespace v1_posix_mfd1024
}  // namespace qarn_boost::process
