/*
 * Writes all bytes to a descriptor, carrying on after short writes and interrupts, and returns 0
 * or an errno value.
 */
#include <qarn/sys/write_all.hpp>

#include <cerrno>
#include <cstddef>
#include <unistd.h>

namespace qarn::sys {

int writeAll(int fd, std::string_view bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    ssize_t const n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    // A write of zero bytes sets no errno; EIO ends the loop.
    if (n <= 0) return n < 0 ? errno : EIO;
    done += static_cast<std::size_t>(n);
  }
  return 0;
}

}  // namespace qarn::sys
