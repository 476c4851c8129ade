#include "sys_helpers.hpp"

#include <boost/filesystem/path.hpp>
#include <boost/system/system_error.hpp>
#include <boost/throw_exception.hpp>

#include <dlfcn.h>
#include <pthread.h>
#include <pwd.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <stdexcept>
#include <vector>

namespace qarn::logging::impl::sysdep {

namespace {

std::mutex& environmentMutex() {
  static std::mutex m;
  return m;
}

bool readLink(char const* link, std::string& out) {
  std::vector<char> buf(1024);
  for (;;) {
    ssize_t n = ::readlink(link, buf.data(), buf.size());
    if (n < 0 && errno != ENAMETOOLONG) return false;
    if (n >= 0 && static_cast<std::size_t>(n) < buf.size()) {
      out.assign(buf.data(), static_cast<std::size_t>(n));
      return true;
    }
    if (buf.size() > (std::size_t{1} << 24)) return false;
    buf.resize(buf.size() * 2);
  }
}

}  // namespace

std::string executablePath() {
  std::string path;
  if (readLink("/proc/self/exe", path)) return path;
  std::string alt = "/proc/" + std::to_string(::getpid()) + "/exe";
  if (readLink(alt.c_str(), path)) return path;
  BOOST_THROW_EXCEPTION(boost::system::system_error(errno, boost::system::system_category(),
                                                    "Executable path could not be determined"));
}

std::string const& cachedExecutablePath() {
  static std::string const path = executablePath();
  return path;
}

std::string modulePath() {
  Dl_info info{};
  if (::dladdr(reinterpret_cast<void*>(&modulePath), &info) == 0)
    BOOST_THROW_EXCEPTION(std::runtime_error("Module info could not be determined"));
  if (!info.dli_fname || !*info.dli_fname) BOOST_THROW_EXCEPTION(std::runtime_error("Module path could not be determined"));
  std::string name = info.dli_fname;
  if (!name.empty() && name[0] == '/') return name;
  char* resolved = ::realpath(name.c_str(), nullptr);
  if (!resolved) BOOST_THROW_EXCEPTION(std::runtime_error("Module path could not be resolved"));
  std::string result = resolved;
  std::free(resolved);
  return result;
}

boost::optional<std::string> getenvvar(std::string const& name) {
  std::lock_guard<std::mutex> lock(environmentMutex());
  char const* value = std::getenv(name.c_str());
  if (!value) return boost::none;
  return std::string(value);
}

std::string userHome() {
  if (auto home = getenvvar("HOME")) return *home;
  long sz = ::sysconf(_SC_GETPW_R_SIZE_MAX);
  std::size_t size = sz > 0 ? static_cast<std::size_t>(sz) : 1024;
  std::vector<char> buf(size);
  passwd pwd{};
  passwd* result = nullptr;
  int rc;
  while ((rc = ::getpwuid_r(::getuid(), &pwd, buf.data(), buf.size(), &result)) == ERANGE) {
    if (buf.size() > (std::size_t{1} << 24)) break;
    buf.resize(buf.size() * 2);
  }
  if (!result) {
    int err = rc != 0 ? rc : (errno != 0 ? errno : ENOENT);
    BOOST_THROW_EXCEPTION(boost::system::system_error(err, boost::system::system_category(),
                                                      "User home directory could not be determined"));
  }
  return pwd.pw_dir ? std::string(pwd.pw_dir) : std::string();
}

std::string userDataHome() {
  if (auto xdg = getenvvar("XDG_DATA_HOME"); xdg && !xdg->empty() && (*xdg)[0] == '/') return *xdg;
  auto home = getenvvar("HOME");
  if (!home) BOOST_THROW_EXCEPTION(std::runtime_error("User data home directory could not be determined"));
  return (boost::filesystem::path(*home) / ".local/share").string();
}

std::string talvekSystemDataPath(bool) {
  BOOST_THROW_EXCEPTION(boost::system::system_error(ENOSYS, boost::system::generic_category(),
                                                    "Talvek system data path is not defined for this OS"));
}

std::uint64_t currentThreadIdBits() { return static_cast<std::uint64_t>(::pthread_self()); }

std::uint64_t currentProcessIdBits() { return static_cast<std::uint64_t>(::getpid()); }

std::size_t formatIsoMicroseconds(std::tm const& t, long microseconds, char* out) {
  int n = std::snprintf(out, 32, "%04d-%02d-%02d %02d:%02d:%02d.%06ld", t.tm_year + 1900, t.tm_mon + 1, t.tm_mday,
                        t.tm_hour, t.tm_min, t.tm_sec, microseconds);
  return n < 0 ? 0 : static_cast<std::size_t>(n < 32 ? n : 31);
}

}  // namespace qarn::logging::impl::sysdep
