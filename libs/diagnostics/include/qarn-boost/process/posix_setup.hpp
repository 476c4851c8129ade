#pragma once

#include <string>

namespace qarn_boost::process {
inline namespace v1_posix_mfd1024 {

/// Set-up values applied in the child before it runs the program.
struct posix_setup {
  /// Empty keeps the parent's directory.
  std::string working_directory;
};

}  // namespace v1_posix_mfd1024
}  // namespace qarn_boost::process
