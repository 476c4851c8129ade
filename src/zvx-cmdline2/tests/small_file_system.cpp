#include "small_file_system.hpp"

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <stdexcept>
#include <vector>

namespace zvx_test {

namespace {

std::string failure(std::string const& what) { return what + ": " + std::strerror(errno); }

/// Writes `text` to a file of /proc/self; false when it cannot.
bool writeProcFile(char const* path, std::string const& text) {
  int const fd = ::open(path, O_WRONLY | O_CLOEXEC);
  if (fd < 0) return false;
  bool const ok = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
  ::close(fd);
  return ok;
}

/// Puts this process into a mount namespace of its own; empty on success, the reason otherwise.
std::string enterMountNamespace() {
  if (::geteuid() == 0) {
    if (::unshare(CLONE_NEWNS) == 0) return {};
    return failure("unshare(CLONE_NEWNS)");
  }
  uid_t const uid = ::geteuid();
  gid_t const gid = ::getegid();
  if (::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0) return failure("unshare(CLONE_NEWUSER | CLONE_NEWNS)");
  // The same user inside as outside, so that the files keep their owner.
  writeProcFile("/proc/self/setgroups", "deny");
  if (!writeProcFile("/proc/self/uid_map", std::to_string(uid) + " " + std::to_string(uid) + " 1\n") ||
      !writeProcFile("/proc/self/gid_map", std::to_string(gid) + " " + std::to_string(gid) + " 1\n")) {
    return failure("writing the user namespace's id maps");
  }
  return {};
}

}  // namespace

SmallFileSystem::SmallFileSystem(std::string directory, std::uint64_t bytes) : directory_(std::move(directory)) {
  whyNot_ = enterMountNamespace();
  if (!whyNot_.empty()) return;
  // Nothing mounted here reaches the namespace it came from.
  if (::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
    whyNot_ = failure("making the mounts private");
    return;
  }
  std::string const options = "size=" + std::to_string(bytes) + ",mode=0755";
  if (::mount("tmpfs", directory_.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, options.c_str()) != 0) {
    whyNot_ = failure("mounting a tmpfs on " + directory_);
  }
}

SmallFileSystem::~SmallFileSystem() {
  if (mounted()) ::umount2(directory_.c_str(), MNT_DETACH);
}

std::uint64_t SmallFileSystem::freeBytes() const {
  struct statvfs info {};
  if (::statvfs(directory_.c_str(), &info) != 0) throw std::runtime_error(failure("statvfs " + directory_));
  return static_cast<std::uint64_t>(info.f_bavail) * info.f_frsize;
}

void SmallFileSystem::fillLeaving(std::string const& name, std::uint64_t leftBytes) const {
  std::string const path = directory_ + "/" + name;
  int const fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  if (fd < 0) throw std::runtime_error(failure("creating " + path));
  std::vector<char> const block(4096, 'x');
  for (std::uint64_t free = freeBytes(); free > leftBytes; free = freeBytes()) {
    std::size_t const n = static_cast<std::size_t>(std::min<std::uint64_t>(block.size(), free - leftBytes));
    if (::write(fd, block.data(), n) <= 0) break;
    // tmpfs takes whole pages: a partial page fills one.
    if (n < block.size()) break;
  }
  ::close(fd);
}

}  // namespace zvx_test
