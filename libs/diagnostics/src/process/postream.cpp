/*
 * An output stream over a file descriptor that it owns and closes once, in close() or on
 * destruction.
 */
#include <qarn-boost/process/postream.hpp>

#include <unistd.h>

namespace qarn_boost::process {
inline namespace v1_posix_mfd1024 {

// The base starts with a null buffer because buffer_ is constructed after it; rdbuf() attaches the
// buffer and clears the error state.
postream::postream(int fd) : std::ostream(nullptr), fd_(fd), buffer_(fd) { rdbuf(&buffer_); }

postream::~postream() { close(); }

void postream::close() {
  if (fd_ != -1) {
    ::close(fd_);
    fd_ = -1;
    setstate(std::ios_base::badbit);
  }
}

}  // namespace v1_posix_mfd1024
}  // namespace qarn_boost::process
