#pragma once

#include <qarn/sys/windows/system_library.hpp>

#include <windows.h>
#include <dbghelp.h>

namespace qarn::diag::details {

/// The name of the debug-help library that captures load, "dbghelp.dll" (of the system
/// directory) unless another was set. Tests set the name of a library that does not exist.
char const* debug_help_library_name();
void set_debug_help_library_name(char const* name);

/// The debug-help library with the procedures of a capture, looked up in this order. Throws
/// boost::system::system_error (last error) "Failed to load dll '<name>'" or "Failed to load
/// function '<name>'" (every procedure is needed but SymRefreshModuleList).
class dbghelp_dll {
public:
  dbghelp_dll();

  BOOL(WINAPI* SymInitialize)(HANDLE, PCSTR, BOOL) = nullptr;
  BOOL(WINAPI* SymRefreshModuleList)(HANDLE) = nullptr;  ///< may be null
  DWORD(WINAPI* SymGetOptions)() = nullptr;
  DWORD(WINAPI* SymSetOptions)(DWORD) = nullptr;
  BOOL(WINAPI* SymCleanup)(HANDLE) = nullptr;
  DWORD64(WINAPI* SymGetModuleBase64)(HANDLE, DWORD64) = nullptr;
  BOOL(WINAPI* SymGetLineFromAddr64)(HANDLE, DWORD64, PDWORD, PIMAGEHLP_LINE64) = nullptr;
  BOOL(WINAPI* SymGetSymFromAddr64)(HANDLE, DWORD64, PDWORD64, PIMAGEHLP_SYMBOL64) = nullptr;
  DWORD(WINAPI* UnDecorateSymbolName)(PCSTR, PSTR, DWORD, DWORD) = nullptr;
  PVOID(WINAPI* SymFunctionTableAccess64)(HANDLE, DWORD64) = nullptr;
  BOOL(WINAPI* StackWalk64)(DWORD, HANDLE, HANDLE, LPSTACKFRAME64, PVOID, PREAD_PROCESS_MEMORY_ROUTINE64,
                            PFUNCTION_TABLE_ACCESS_ROUTINE64, PGET_MODULE_BASE_ROUTINE64,
                            PTRANSLATE_ADDRESS_ROUTINE64) = nullptr;

private:
  sys::windows::SystemLibrary library_;
};

/// The symbol handler of the current process for one capture: initialised (loading every
/// module's symbols, with line information), cleaned up at the end only when the initialisation
/// succeeded. Throws boost::system::system_error "Failed to initialize symbol context" or
/// "SymRefreshModuleList failure".
class symbol_context {
public:
  explicit symbol_context(dbghelp_dll const& dll);
  ~symbol_context();
  symbol_context(symbol_context const&) = delete;
  symbol_context& operator=(symbol_context const&) = delete;

private:
  dbghelp_dll const& dll_;
  bool initialized_ = false;
};

}  // namespace qarn::diag::details
