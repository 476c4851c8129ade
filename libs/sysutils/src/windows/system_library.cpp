/*
 * Loads a DLL from the Windows system directory and hands out its procedures, keeping the module
 * loaded as long as the object lives. A failed load does not throw: it leaves a null module and
 * the error code in the object.
 */
#include <qarn/sys/windows/system_library.hpp>

#include <string>

namespace qarn::sys::windows {

namespace {

// Widens byte by byte, which is correct for ASCII names only.
std::wstring widen(const std::string& ascii) {
  return std::wstring(ascii.begin(), ascii.end());
}

HMODULE loadFromSystemDirectory(const std::wstring& name) {
  HMODULE module = ::LoadLibraryExW(name.c_str(), nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
  // Only ERROR_INVALID_PARAMETER points to an unknown flag; other errors are final.
  if (module != nullptr || ::GetLastError() != ERROR_INVALID_PARAMETER) {
    return module;
  }
  // A system without the search flags: the full path in the system directory instead.
  wchar_t directory[MAX_PATH + 1] = {};
  const UINT length = ::GetSystemDirectoryW(directory, MAX_PATH);
  // A length of MAX_PATH or more is the size needed, not the length of a written path.
  if (length == 0 || length >= MAX_PATH) {
    return nullptr;
  }
  std::wstring path(directory, length);
  path += L'\\';
  path += name;
  // This flag needs a full path and makes the search for dependent DLLs start in that path's
  // folder.
  return ::LoadLibraryExW(path.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
}

}  // namespace

SystemLibrary::SystemLibrary(const char* name) : name_(name) {
  // A name with a folder part would leave the system directory.
  if (name_.empty() || name_.find_first_of("\\/:") != std::string::npos) {
    error_ = ERROR_INVALID_NAME;
    ::SetLastError(error_);
    return;
  }
  module_ = loadFromSystemDirectory(widen(name_));
  if (module_ == nullptr) {
    error_ = ::GetLastError();
  }
}

SystemLibrary::~SystemLibrary() {
  if (module_ != nullptr) {
    ::FreeLibrary(module_);
  }
}

// The address must not be used after this object is destroyed.
ProcedureAddress SystemLibrary::procedure(const char* procedure) const {
  if (module_ == nullptr) {
    ::SetLastError(ERROR_MOD_NOT_FOUND);
    return ProcedureAddress(nullptr);
  }
  return ProcedureAddress(::GetProcAddress(module_, procedure));
}

}  // namespace qarn::sys::windows
