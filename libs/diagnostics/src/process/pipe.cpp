/*
 * Owns the two descriptors of a pipe, with -1 marking an end that was closed, released or moved
 * away. Closing skips such ends, so the destructor closes just what is still owned.
 */
#include <qarn-boost/process/pipe.hpp>

#include <boost/system/system_error.hpp>
#include <boost/throw_exception.hpp>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

namespace qarn_boost::process {
inline namespace v1_posix_mfd1024 {

pipe::pipe() {
  // O_CLOEXEC takes effect together with creation, leaving no gap in which another thread's fork
  // and exec could leak the ends.
  if (::pipe2(ends_, O_CLOEXEC) == -1)
    BOOST_THROW_EXCEPTION(boost::system::system_error(errno, boost::system::system_category(), "pipe(2) failed"));
}

pipe::~pipe() {
  close_read();
  close_write();
}

pipe::pipe(pipe&& other) noexcept {
  ends_[0] = std::exchange(other.ends_[0], -1);
  ends_[1] = std::exchange(other.ends_[1], -1);
}

pipe& pipe::operator=(pipe&& other) noexcept {
  if (this != &other) {
    close_read();
    close_write();
    ends_[0] = std::exchange(other.ends_[0], -1);
    ends_[1] = std::exchange(other.ends_[1], -1);
  }
  return *this;
}

// The caller must close the returned descriptor; -1 comes back if the end was already gone.
int pipe::release_read() { return std::exchange(ends_[0], -1); }
int pipe::release_write() { return std::exchange(ends_[1], -1); }

void pipe::close_read() {
  if (ends_[0] != -1) ::close(std::exchange(ends_[0], -1));
}

void pipe::close_write() {
  if (ends_[1] != -1) ::close(std::exchange(ends_[1], -1));
}

}  // namespace v1_posix_mfd1024
}  // namespace qarn_boost::process
