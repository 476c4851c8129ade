#pragma once

// The process and environment queries of the logger, in the forms its code uses
// (text paths, a fixed-size time stamp), forwarded to the system utilities.

#include <boost/optional.hpp>

#include <cstdint>
#include <ctime>
#include <string>

namespace qarn::logging::impl::sysdep {

/// Absolute path of the running executable ("/proc/self/exe"); throws boost::system::system_error.
std::string executablePath();
/// The executable path, read once per process.
std::string const& cachedExecutablePath();
/// Path of the loaded object that contains the logger code; throws std::runtime_error.
std::string modulePath();
/// Value of an environment variable, empty when unset.
boost::optional<std::string> getenvvar(std::string const& name);
/// "HOME", else the password database; throws boost::system::system_error.
std::string userHome();
/// Absolute "XDG_DATA_HOME", else "HOME"/.local/share; throws std::runtime_error.
std::string userDataHome();
/// Not defined on this platform: always throws boost::system::system_error (value 38).
std::string talvekSystemDataPath(bool perMachine);
/// pthread_self of the calling thread as an integer.
std::uint64_t currentThreadIdBits();
/// getpid as an integer.
std::uint64_t currentProcessIdBits();
/// "YYYY-MM-DD hh:mm:ss.ffffff" of a broken-down time and its microseconds; returns the length
/// written into `out` (which must hold at least 32 bytes).
std::size_t formatIsoMicroseconds(std::tm const& t, long microseconds, char* out);

}  // namespace qarn::logging::impl::sysdep
