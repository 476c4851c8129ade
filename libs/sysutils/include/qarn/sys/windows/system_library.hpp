#pragma once

#ifdef _WIN32

#include <windows.h>

#include <string>

namespace qarn::sys::windows {

/// A procedure address that converts to whatever function-pointer type it is assigned to.
class ProcedureAddress {
public:
  explicit ProcedureAddress(FARPROC address) : address_(address) {}

  template <class F>
  operator F*() const {
    // Through the generic function-pointer type, so the conversion is one the compiler accepts
    // between unrelated function types.
    return reinterpret_cast<F*>(reinterpret_cast<void (*)()>(address_));
  }

  explicit operator bool() const { return address_ != nullptr; }

private:
  FARPROC address_;
};

/// A DLL of the Windows system directory, loaded for the holder's lifetime and freed with it.
///
/// Only the system directory is searched: a bare name passed to LoadLibrary would also find a
/// DLL of that name in the application's or the working directory (often a data folder), and
/// its code would run inside this process.
class SystemLibrary {
public:
  /// Loads `name` (an ASCII file name such as "dbghelp.dll"); check `loaded()`, and read the
  /// reason of a failure from `error()`.
  explicit SystemLibrary(const char* name);
  ~SystemLibrary();
  SystemLibrary(const SystemLibrary&) = delete;
  SystemLibrary& operator=(const SystemLibrary&) = delete;

  bool loaded() const { return module_ != nullptr; }
  HMODULE handle() const { return module_; }
  /// The last error of the failed load (0 after a successful one).
  DWORD error() const { return error_; }
  const std::string& name() const { return name_; }

  /// The exported procedure `procedure`; a null address (with the last error set) when it is
  /// missing or the library is not loaded.
  ProcedureAddress procedure(const char* procedure) const;

private:
  std::string name_;
  HMODULE module_ = nullptr;
  DWORD error_ = 0;
};

}  // namespace qarn::sys::windows

#endif
