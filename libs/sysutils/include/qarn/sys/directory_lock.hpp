#pragma once

#include <string>

namespace qarn::sys {

/// An exclusive advisory lock on a directory, held while the object holds it: flock(2) on the
/// directory itself, opened read-only, so that taking the lock creates no file anywhere. The
/// kernel drops the lock with the last descriptor of the holder, also when the holding process
/// is killed, so a lock can never be left stuck. Every cooperating holder must use this class
/// (or flock on the directory); other programs are not kept out.
///
/// Two holders in one process exclude each other as well (each opens the directory anew). The
/// descriptor is closed on exec, so child programs do not inherit the lock.
class DirectoryLock {
public:
  DirectoryLock() = default;
  DirectoryLock(DirectoryLock&& other) noexcept;
  DirectoryLock& operator=(DirectoryLock&& other) noexcept;
  DirectoryLock(DirectoryLock const&) = delete;
  DirectoryLock& operator=(DirectoryLock const&) = delete;
  /// release()
  ~DirectoryLock();

  /// Takes the lock on `directory` without waiting; a lock held before is released first.
  /// Returns 0 when the lock is held now, EWOULDBLOCK when someone else holds it, and the
  /// system's error number when the directory cannot be opened (ENOENT, ENOTDIR, EACCES...) or
  /// locked.
  int tryLock(std::string const& directory);
  /// Gives the lock up; nothing when none is held. Never throws.
  void release() noexcept;
  bool held() const { return fd_ >= 0; }
  /// The directory of the lock held (empty without one).
  std::string const& directory() const { return directory_; }

private:
  int fd_ = -1;
  std::string directory_;
};

}  // namespace qarn::sys
