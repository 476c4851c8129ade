/*
 * Looks up per-user and common Windows folders by CSIDL number. folder_lookup prefers
 * SHGetKnownFolderPath, found at run time in shell32.dll, and falls back to SHGetFolderPathW where
 * that export is absent. Both routes report failure through an error code and an empty string,
 * which lookupOrThrow turns into an exception for the home folder functions.
 */
#include "wide_locations.hpp"

#include "win32_error.hpp"

#include <qarn/sys/windows/system_library.hpp>

#include <knownfolders.h>
#include <objbase.h>
#include <shlobj.h>

namespace qarn::sys::details {

namespace {

using KnownFolderPathFunction = HRESULT WINAPI(REFKNOWNFOLDERID, DWORD, HANDLE, PWSTR*);

// Numbers without a case map to the all-zero id. It is static because the function returns a
// reference.
const KNOWNFOLDERID& knownFolderOf(int csidl) {
  static const KNOWNFOLDERID none{};
  switch (csidl) {
    case CSIDL_APPDATA: return FOLDERID_RoamingAppData;
    case CSIDL_LOCAL_APPDATA: return FOLDERID_LocalAppData;
    case CSIDL_COMMON_APPDATA: return FOLDERID_ProgramData;
    case CSIDL_PROFILE: return FOLDERID_Profile;
    default: return none;
  }
}

/// Frees the buffer of SHGetKnownFolderPath on every way out (it is set even on failure).
class TaskMemory {
public:
  TaskMemory() = default;
  TaskMemory(const TaskMemory&) = delete;
  TaskMemory& operator=(const TaskMemory&) = delete;
  // CoTaskMemFree accepts null, so an object that was never filled needs no check.
  ~TaskMemory() { ::CoTaskMemFree(text_); }
  PWSTR* out() { return &text_; }
  PCWSTR get() const { return text_; }

private:
  PWSTR text_ = nullptr;
};

// The result is copied into a wstring before path goes out of scope and frees the buffer.
std::wstring throughKnownFolders(KnownFolderPathFunction* function, int csidl, boost::system::error_code& ec) {
  TaskMemory path;
  const HRESULT hr = function(knownFolderOf(csidl), 0, nullptr, path.out());
  if (FAILED(hr)) {
    ec = win32Error(hr);
    return {};
  }
  ec.clear();
  return path.get() != nullptr ? std::wstring(path.get()) : std::wstring();
}

std::wstring throughFolderPath(int csidl, boost::system::error_code& ec) {
  // SHGetFolderPathW takes no buffer size and expects room for MAX_PATH characters.
  wchar_t path[MAX_PATH + 1] = {};
  const HRESULT hr = ::SHGetFolderPathW(nullptr, csidl, nullptr, SHGFP_TYPE_CURRENT, path);
  if (FAILED(hr)) {
    ec = win32Error(hr);
    return {};
  }
  ec.clear();
  return std::wstring(path);
}

// The test is on the empty folder, not on ec, so an empty path never reaches the caller.
std::wstring lookupOrThrow(int csidl, const char* text) {
  boost::system::error_code ec;
  std::wstring folder = folder_lookup(csidl, ec);
  if (folder.empty()) {
    QARN_THROW_WIN32(ec.value(), text);
  }
  return folder;
}

}  // namespace

std::wstring folder_lookup(int csidl, boost::system::error_code& ec) {
  // Has to stay in scope until the call through function has returned, since its destructor
  // releases the library that holds the code.
  const windows::SystemLibrary shell32("shell32.dll");
  if (KnownFolderPathFunction* function = shell32.procedure("SHGetKnownFolderPath")) {
    return throughKnownFolders(function, csidl, ec);
  }
  return throughFolderPath(csidl, ec);
}

std::wstring user_home() { return lookupOrThrow(CSIDL_PROFILE, "User home directory could not be determined"); }

std::wstring user_data_home() {
  return lookupOrThrow(CSIDL_APPDATA, "User data home directory could not be determined");
}

}  // namespace qarn::sys::details
