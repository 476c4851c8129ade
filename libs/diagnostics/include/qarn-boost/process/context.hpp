#pragma once

#include <map>
#include <string>

namespace qarn_boost::process {
inline namespace v1_posix_mfd1024 {

/// How one standard descriptor (0, 1 or 2) of a child is set up.
enum class stream_setting {
  closed,  ///< the child's descriptor is closed
  piped,   ///< the child's descriptor is one end of a new pipe; the parent gets the other end as a stream
};

/// Everything a launch needs besides the executable and its arguments.
template <class String>
struct basic_context {
  using string_type = String;
  using environment_type = std::map<String, String>;

  /// Directory the child changes into before it runs the program; empty keeps the parent's.
  String working_directory;
  /// The child's complete environment: it gets exactly these variables.
  environment_type environment;
  stream_setting stdin_setting = stream_setting::closed;
  stream_setting stdout_setting = stream_setting::closed;
  stream_setting stderr_setting = stream_setting::closed;
};

using context = basic_context<std::string>;
using environment = context::environment_type;

}  // namespace v1_posix_mfd1024
}  // namespace qarn_boost::process
