#pragma once

#include <boost/filesystem/path.hpp>

#include <string>

namespace qarn::sys {

/// Profile choice for `userAppsHome`; on this platform every value gives the same folder.
struct ProfileOption {
  enum type { Roaming = 0, Local = 1 };
};

/// "HOME" when set (even empty), else the password-database entry of the real user.
boost::filesystem::path userHome();

/// An absolute "XDG_DATA_HOME", else "HOME"/.local/share.
boost::filesystem::path userDataHome();

/// userHome()/.config, whatever the option.
boost::filesystem::path userAppsHome(ProfileOption::type option);

/// The machine-wide configuration folder, "/etc".
boost::filesystem::path allAppsHome();

/// Absolute path of the running executable, read whole from /proc/self/exe.
boost::filesystem::path executablePath();

/// Path of the executable or shared library that contains this code.
boost::filesystem::path modulePath();

/// "lib" + name + ".so".
std::string toNativeSharedLibraryFileName(const std::string& baseName);
/// The path with its file name turned into a shared-library file name.
boost::filesystem::path toNativeSharedLibraryPath(const boost::filesystem::path& path);
/// Executables carry no suffix here: the name unchanged.
std::string toNativeExecutableFileName(const std::string& baseName);
boost::filesystem::path toNativeExecutablePath(const boost::filesystem::path& path);

}  // namespace qarn::sys
