#pragma once

namespace qarn_boost::process {
inline namespace v1_posix_mfd1024 {

/// Error record the child fills between fork and execve without allocating.
struct error_flag {
  int code = 0;              ///< errno value; 0 means no error
  char const* message = "";  ///< static text

  explicit operator bool() const { return code != 0; }
};

}  // namespace v1_posix_mfd1024
}  // namespace qarn_boost::process
