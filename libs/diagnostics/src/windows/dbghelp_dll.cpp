/*
 * Loads the debug-help library, resolves its procedures into typed pointers and opens the
 * process's symbol handler for one session. A dbghelp_dll must be constructed first and outlive
 * the symbol_context made from it, which keeps a reference and calls through it again in its
 * destructor. Failures surface as boost::system::system_error with the Windows error code. The
 * symbol handler belongs to the whole process, so callers have to keep sessions from overlapping.
 */
#include "dbghelp_dll.hpp"

#include "debug_output.hpp"

#include <boost/system/system_error.hpp>
#include <boost/throw_exception.hpp>

#include <atomic>
#include <string>

namespace qarn::diag::details {

namespace {

// Only the pointer is stored, so a name that is set must stay valid for as long as later captures
// may read it; a string literal does.
std::atomic<char const*> libraryName{"dbghelp.dll"};

[[noreturn]] void throwSystemError(DWORD code, std::string const& text) {
  BOOST_THROW_EXCEPTION(boost::system::system_error(
      boost::system::error_code(static_cast<int>(code), boost::system::system_category()), text));
}

// F is deduced from the member that receives the address, so each procedure gets the signature
// declared in the header. An optional procedure that is missing leaves its pointer null, and the
// caller must test it before calling.
template <class F>
void lookUp(sys::windows::SystemLibrary const& library, char const* name, F*& function, bool required = true) {
  function = library.procedure(name);
  if (function == nullptr && required) {
    throwSystemError(::GetLastError(), std::string("Failed to load function '") + name + "'");
  }
}

}  // namespace

char const* debug_help_library_name() { return libraryName.load(); }

void set_debug_help_library_name(char const* name) { libraryName.store(name); }

dbghelp_dll::dbghelp_dll() : library_(debug_help_library_name()) {
  if (!library_.loaded()) {
    throwSystemError(library_.error(), "Failed to load dll '" + library_.name() + "'");
  }
  lookUp(library_, "SymInitialize", SymInitialize);
  lookUp(library_, "SymRefreshModuleList", SymRefreshModuleList, false);
  lookUp(library_, "SymGetOptions", SymGetOptions);
  lookUp(library_, "SymSetOptions", SymSetOptions);
  lookUp(library_, "SymCleanup", SymCleanup);
  lookUp(library_, "SymGetModuleBase64", SymGetModuleBase64);
  lookUp(library_, "SymGetLineFromAddr64", SymGetLineFromAddr64);
  lookUp(library_, "SymGetSymFromAddr64", SymGetSymFromAddr64);
  lookUp(library_, "UnDecorateSymbolName", UnDecorateSymbolName);
  lookUp(library_, "SymFunctionTableAccess64", SymFunctionTableAccess64);
  lookUp(library_, "StackWalk64", StackWalk64);
}

symbol_context::symbol_context(dbghelp_dll const& dll) : dll_(dll) {
  HANDLE const process = ::GetCurrentProcess();
  // Set before the initialisation too: it loads every module's symbols, and a module loaded
  // without SYMOPT_LOAD_LINES has no line numbers (so Wine's dbghelp).
  dll_.SymSetOptions(dll_.SymGetOptions() | SYMOPT_LOAD_LINES | SYMOPT_FAIL_CRITICAL_ERRORS);
  initialized_ = dll_.SymInitialize(process, nullptr, TRUE) != FALSE;
  // Saved at once, because later calls such as debug_printf() may overwrite the thread's last
  // error.
  DWORD const initError = initialized_ ? 0 : ::GetLastError();
  if (!initialized_) {
    // This one code is tolerated, since SymInitialize also gives it when the process already has a
    // symbol handler. The session then goes on with initialized_ false and shares that handler.
    if (initError != ERROR_INVALID_PARAMETER) {
      debug_printf("Error: SymInitialize returned error code: 0x%lx.\n", static_cast<unsigned long>(initError));
      throwSystemError(initError, "Failed to initialize symbol context");
    }
    debug_printf(
        "Warning: SymInitialize returned ERROR_INVALID_PARAMETER. This could mean that an error happened or just "
        "that symbols have already been loaded!\n");
  }
  dll_.SymSetOptions(dll_.SymGetOptions() | SYMOPT_LOAD_LINES | SYMOPT_FAIL_CRITICAL_ERRORS);
  // A handler that was already there may not know modules loaded since it was started, so its list
  // is refreshed where the library offers that.
  if (!initialized_ && dll_.SymRefreshModuleList != nullptr && !dll_.SymRefreshModuleList(process)) {
    DWORD const code = ::GetLastError();
    debug_printf("Error: SymRefreshModuleList returned error code: 0x%lx.\n", static_cast<unsigned long>(code));
    throwSystemError(code, "SymRefreshModuleList failure");
  }
}

symbol_context::~symbol_context() {
  // A handler started by someone else is left running, as cleaning it up would take its symbols
  // away from its owner.
  if (initialized_) {
    dll_.SymCleanup(::GetCurrentProcess());
  }
}

}  // namespace qarn::diag::details
