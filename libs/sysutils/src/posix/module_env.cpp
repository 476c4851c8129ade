#include <qarn/sys/environment.hpp>
#include <qarn/sys/locations.hpp>

#include <boost/system/system_error.hpp>
#include <boost/throw_exception.hpp>

#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <limits>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace qarn::sys {

namespace {

constexpr std::size_t initialLinkBuffer = 1024;
// A link target never exceeds this; stops the doubling long before any overflow.
constexpr std::size_t maximalLinkBuffer = std::size_t{1} << 26;

/// Reads a symbolic link's target whole, doubling the buffer while the target fills it.
/// Returns false with errno set when the link cannot be read.
bool readLinkWhole(const std::string& link, std::string& target) {
  std::vector<char> buffer(initialLinkBuffer);
  for (;;) {
    const ssize_t n = ::readlink(link.c_str(), buffer.data(), buffer.size());
    const bool tooSmall = (n < 0 && errno == ENAMETOOLONG) || (n >= 0 && static_cast<std::size_t>(n) == buffer.size());
    if (n < 0 && !tooSmall) {
      return false;
    }
    if (!tooSmall) {
      target.assign(buffer.data(), static_cast<std::size_t>(n));
      return true;
    }
    if (buffer.size() >= maximalLinkBuffer) {
      errno = ENAMETOOLONG;
      return false;
    }
    buffer.resize(buffer.size() * 2);
  }
}

[[noreturn]] void throwSystemError(int error, const char* text) {
  BOOST_THROW_EXCEPTION(boost::system::system_error(boost::system::error_code(error, boost::system::system_category()), text));
}

/// Closes a file descriptor on every way out.
class FileDescriptor {
 public:
  explicit FileDescriptor(int fd) : fd_(fd) {}
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  ~FileDescriptor() {
    if (fd_ >= 0) {
      ::close(fd_);
    }
  }
  int get() const { return fd_; }

 private:
  int fd_;
};

}  // namespace

boost::filesystem::path executablePath() {
  std::string target;
  if (readLinkWhole("/proc/self/exe", target)) {
    return boost::filesystem::path(target);
  }
  if (readLinkWhole("/proc/" + std::to_string(::getpid()) + "/exe", target)) {
    return boost::filesystem::path(target);
  }
  throwSystemError(errno, "Executable path could not be determined");
}

boost::filesystem::path modulePath() {
  Dl_info info{};
  if (::dladdr(reinterpret_cast<void*>(&modulePath), &info) == 0) {
    BOOST_THROW_EXCEPTION(std::runtime_error("Module info could not be determined"));
  }
  if (info.dli_fname == nullptr || *info.dli_fname == '\0') {
    BOOST_THROW_EXCEPTION(std::runtime_error("Module path could not be determined"));
  }
  boost::filesystem::path file(info.dli_fname);
  if (file.has_root_directory()) {
    return file;
  }
  std::unique_ptr<char, decltype(&std::free)> resolved(::realpath(info.dli_fname, nullptr), &std::free);
  if (!resolved) {
    BOOST_THROW_EXCEPTION(std::runtime_error("Module path could not be resolved"));
  }
  return boost::filesystem::path(resolved.get());
}

namespace utf8 {

std::vector<std::string> getProgramArguments() {
  FileDescriptor fd(::open("/proc/self/cmdline", O_RDONLY | O_CLOEXEC));
  if (fd.get() < 0) {
    throwSystemError(errno, "open failure for /proc/self/cmdline");
  }
  // The command line is read to its end, however long it is.
  std::string bytes;
  std::vector<char> chunk(4096);
  for (;;) {
    const ssize_t n = ::read(fd.get(), chunk.data(), chunk.size());
    if (n < 0) {
      if (errno == EINTR) {
        continue;
      }
      throwSystemError(errno, "read failure for /proc/self/cmdline");
    }
    if (n == 0) {
      break;
    }
    bytes.append(chunk.data(), static_cast<std::size_t>(n));
  }
  std::vector<std::string> arguments;
  std::size_t start = 0;
  while (start < bytes.size()) {
    std::size_t end = bytes.find('\0', start);
    if (end == std::string::npos) {
      end = bytes.size();
    }
    arguments.emplace_back(bytes, start, end - start);
    start = end + 1;
  }
  return arguments;
}

}  // namespace utf8

}  // namespace qarn::sys
