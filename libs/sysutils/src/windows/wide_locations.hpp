#pragma once

#include <windows.h>

#include <boost/system/error_code.hpp>

#include <string>

// The wide-string cores of the Windows locations; the boost::filesystem::path forms of
// <qarn/sys/locations.hpp> and <qarn/sys/talvek_locations.hpp> wrap them (fs/).
namespace qarn::sys::details {

/// Characters of the first GetModuleFileNameW attempt.
constexpr DWORD executablePathStartSize = MAX_PATH;

/// The path of the process image, whole however long: the buffer starts at `startSize`
/// characters and doubles while the name fills it. Throws boost::system::system_error (last
/// error) "Executable path could not be determined".
std::wstring executable_path(DWORD startSize = executablePathStartSize);

/// What GetModuleFileNameW does for the process image: writes the name into `buffer` of `size`
/// characters and returns its length; a name that does not fit is cut to `size` characters and
/// `size` is returned; 0 (with the last error set) on failure.
using ModuleFileName = DWORD (*)(wchar_t* buffer, DWORD size);

/// executable_path with the name taken from `moduleFileName` (the tests give names of any length).
std::wstring executable_path(DWORD startSize, ModuleFileName moduleFileName);

/// The folder of a CSIDL value (26 roaming application data, 28 local application data,
/// 35 program data, 40 profile) from the known folders of "shell32.dll", else
/// SHGetFolderPathW. Empty on failure, with the HRESULT in `ec`; `ec` is cleared on success.
std::wstring folder_lookup(int csidl, boost::system::error_code& ec);

/// The profile folder; throws boost::system::system_error "User home directory could not be
/// determined" with the lookup's error when there is none.
std::wstring user_home();
/// The roaming application-data folder; throws "User data home directory could not be
/// determined" likewise.
std::wstring user_data_home();

/// The registry key below HKEY_LOCAL_MACHINE, its value name and the default folder of the
/// system data folder.
extern const wchar_t* const systemDataKey;
extern const wchar_t* const systemDataValue;
extern const wchar_t* const systemDataDefault;
/// KEY_READ | KEY_WOW64_32KEY: the 32-bit view, where the instrument software writes the key.
constexpr REGSAM systemDataAccess = KEY_READ | KEY_WOW64_32KEY;

/// The system data folder: the registry value, else (with `allowDefault`, and no error in
/// `*ec` or no `ec`) the default folder, else empty. Registry errors go to `*ec`, or are
/// thrown when `ec` is null.
std::wstring system_data_path(bool allowDefault, boost::system::error_code* ec);

}  // namespace qarn::sys::details
