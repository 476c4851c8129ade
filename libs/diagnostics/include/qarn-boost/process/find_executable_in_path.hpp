#pragma once

#include <qarn-boost/process/char_encoding.hpp>

#include <string>

namespace qarn_boost::process {
inline namespace v1_posix_mfd1024 {

/// Full path of the first executable `file` in the ':'-separated `path_list` (the PATH variable when
/// the list is empty). Only absolute entries are searched: empty and relative entries would depend
/// on the current directory and are skipped.
///
/// Throws boost::filesystem::filesystem_error "retrieving PATH failed" (list empty and PATH unset)
/// or "file not found", both with ENOENT and `file` as path.
std::string find_executable_in_path(std::string const& file, std::string path_list = {},
                                    char_encoding encoding = char_encoding::native);

}  // namespace v1_posix_mfd1024
}  // namespace qarn_boost::process
