#include <qarn/sys/environment.hpp>
#include <qarn/sys/locations.hpp>

#include <boost/system/system_error.hpp>
#include <boost/throw_exception.hpp>

#include <pwd.h>
#include <unistd.h>

#include <cerrno>
#include <limits>
#include <stdexcept>
#include <vector>

namespace qarn::sys {

namespace {

constexpr std::size_t fallbackPasswdBuffer = 1024;

}  // namespace

boost::filesystem::path userHome() {
  if (auto home = getenvvar("HOME")) {
    return boost::filesystem::path(*home);
  }
  const long reported = ::sysconf(_SC_GETPW_R_SIZE_MAX);
  std::vector<char> buffer(reported > 0 ? static_cast<std::size_t>(reported) : fallbackPasswdBuffer);
  passwd entry{};
  passwd* found = nullptr;
  int rc = 0;
  for (;;) {
    rc = ::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found);
    if (rc != ERANGE || buffer.size() > std::numeric_limits<std::size_t>::max() / 2) {
      break;
    }
    buffer.resize(buffer.size() * 2);
  }
  if (found == nullptr) {
    const int error = rc != 0 ? rc : errno;
    BOOST_THROW_EXCEPTION(boost::system::system_error(boost::system::error_code(error, boost::system::system_category()),
                                                      "User home directory could not be determined"));
  }
  return boost::filesystem::path(entry.pw_dir);
}

boost::filesystem::path userDataHome() {
  if (auto dataHome = getenvvar("XDG_DATA_HOME")) {
    const boost::filesystem::path path(*dataHome);
    if (!dataHome->empty() && path.has_root_directory()) {
      return path;
    }
  }
  const auto home = getenvvar("HOME");
  if (!home) {
    BOOST_THROW_EXCEPTION(std::runtime_error("User data home directory could not be determined"));
  }
  return boost::filesystem::path(*home) / ".local/share";
}

boost::filesystem::path userAppsHome(ProfileOption::type /*option*/) {
  return userHome() / ".config";
}

boost::filesystem::path allAppsHome() {
  return boost::filesystem::path("/etc");
}

std::string toNativeSharedLibraryFileName(const std::string& baseName) {
  return "lib" + baseName + ".so";
}

boost::filesystem::path toNativeSharedLibraryPath(const boost::filesystem::path& path) {
  if (!path.has_parent_path()) {
    return boost::filesystem::path("lib" + path.string() + ".so");
  }
  boost::filesystem::path result = path.parent_path() / ("lib" + path.filename().string());
  result += ".so";
  return result;
}

std::string toNativeExecutableFileName(const std::string& baseName) {
  return baseName;
}

boost::filesystem::path toNativeExecutablePath(const boost::filesystem::path& path) {
  return path;
}

}  // namespace qarn::sys
