#pragma once

#include <string_view>

namespace qarn::sys {

/// Writes all of `bytes` to the open descriptor `fd`, going on after short writes and
/// interrupted calls. Returns 0 when every byte was written, otherwise the error number of the
/// failed call (EIO for a write that wrote nothing without an error).
int writeAll(int fd, std::string_view bytes);

}  // namespace qarn::sys
