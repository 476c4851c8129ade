#pragma once

#include <string>

namespace qarn::sys {

/// Why `path` cannot be read as a data file, with symbolic links followed: empty when it is a
/// regular file; otherwise "it does not exist", "it is a directory", "it is a FIFO", "it is a
/// character device", "it is a block device", "it is a socket", "it is a symbolic-link loop
/// (ELOOP)", "it is not a regular file" or the system's reason why it could not be looked at. Looks without opening: a FIFO or a device in
/// place of a data file would block or never end a read.
std::string notARegularFile(std::string const& path);

}  // namespace qarn::sys
