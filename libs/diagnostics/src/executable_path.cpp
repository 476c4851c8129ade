#include "executable_path.hpp"

#include <boost/system/system_error.hpp>
#include <boost/throw_exception.hpp>

#include <unistd.h>

#include <cerrno>
#include <mutex>
#include <optional>
#include <vector>

namespace qarn::diag::details {
namespace {

constexpr std::size_t kMaxTarget = std::size_t{1} << 20;

// Reads a symbolic link whole, doubling the buffer while the target fills it.
bool read_link(std::string const& link, std::string& target) {
  std::vector<char> buffer(1024);
  for (;;) {
    ssize_t const n = ::readlink(link.c_str(), buffer.data(), buffer.size());
    if (n == -1 && errno != ENAMETOOLONG) return false;
    if (n != -1 && static_cast<std::size_t>(n) < buffer.size()) {
      target.assign(buffer.data(), static_cast<std::size_t>(n));
      return true;
    }
    if (buffer.size() >= kMaxTarget) {
      errno = ENAMETOOLONG;
      return false;
    }
    buffer.resize(buffer.size() * 2);
  }
}

}  // namespace

std::string read_executable_path() {
  std::string target;
  if (read_link("/proc/self/exe", target)) return target;
  if (read_link("/proc/" + std::to_string(::getpid()) + "/exe", target)) return target;
  BOOST_THROW_EXCEPTION(boost::system::system_error(errno, boost::system::system_category(),
                                                    "Executable path could not be determined"));
}

std::string executable_path() {
  static std::mutex mutex;
  static std::optional<std::string> known;
  std::lock_guard<std::mutex> lock(mutex);
  if (!known) known = read_executable_path();
  return *known;
}

}  // namespace qarn::diag::details
