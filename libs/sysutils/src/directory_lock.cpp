/*
 * Holds an exclusive flock on a directory through an open descriptor, where fd_ of -1 means that
 * no lock is held; moving hands the descriptor over.
 */
#include <qarn/sys/directory_lock.hpp>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>
#include <utility>

namespace qarn::sys {

DirectoryLock::DirectoryLock(DirectoryLock&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), directory_(std::move(other.directory_)) {}

DirectoryLock& DirectoryLock::operator=(DirectoryLock&& other) noexcept {
  if (this != &other) {
    // Drops the lock held so far, which would otherwise leak with its overwritten descriptor.
    release();
    fd_ = std::exchange(other.fd_, -1);
    directory_ = std::move(other.directory_);
  }
  return *this;
}

DirectoryLock::~DirectoryLock() { release(); }

int DirectoryLock::tryLock(std::string const& directory) {
  // An earlier lock goes first, so a failed attempt leaves the object without any.
  release();
  int const fd = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return errno;
  int result = 0;
  while (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    if (errno == EINTR) continue;
    // errno is saved before close can change it.
    result = errno == EAGAIN ? EWOULDBLOCK : errno;
    break;
  }
  if (result != 0) {
    ::close(fd);
    return result;
  }
  // Set only on success, so release() never meets a half-acquired lock.
  fd_ = fd;
  directory_ = directory;
  return 0;
}

void DirectoryLock::release() noexcept {
  if (fd_ < 0) return;
  // Closing the only descriptor of the open description drops the lock.
  ::close(std::exchange(fd_, -1));
  directory_.clear();
}

}  // namespace qarn::sys
