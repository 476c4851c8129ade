// The Windows capture of StackTrace: the stack is walked with the system's dbghelp.dll when the
// trace is made, and its frames are symbolised, with a second session of the library, when the
// trace is first read. Every session loads the library and starts and ends the symbol handler
// anew; one process-wide lock makes sessions strictly one at a time.
#include <qarn/diag/stack_trace.hpp>

#include "dbghelp_dll.hpp"
#include "debug_output.hpp"
#include "stack_trace_frames.hpp"

#include <boost/system/system_error.hpp>
#include <boost/throw_exception.hpp>

#include <cstdint>
#include <exception>
#include <locale>
#include <sstream>
#include <string>
#include <vector>

namespace qarn::diag {

namespace {

/// The process-wide lock of every dbghelp session.
class CaptureLock {
public:
  CaptureLock() { ::InitializeCriticalSection(&section_); }
  ~CaptureLock() { ::DeleteCriticalSection(&section_); }
  CaptureLock(CaptureLock const&) = delete;
  CaptureLock& operator=(CaptureLock const&) = delete;
  void lock() { ::EnterCriticalSection(&section_); }
  void unlock() { ::LeaveCriticalSection(&section_); }

private:
  CRITICAL_SECTION section_;
};

CaptureLock& captureLock() {
  static CaptureLock lock;
  return lock;
}

// Constructed during static initialisation, so the lock exists before any thread throws.
CaptureLock& initialLock = captureLock();

class LockHolder {
public:
  LockHolder() { captureLock().lock(); }
  ~LockHolder() { captureLock().unlock(); }
  LockHolder(LockHolder const&) = delete;
  LockHolder& operator=(LockHolder const&) = delete;
};

using CaptureContextFunction = VOID WINAPI(PCONTEXT);

CaptureContextFunction* captureContextFunction() {
  // kernel32 is in every process: looked up, never loaded.
  HMODULE const kernel32 = ::GetModuleHandleW(L"kernel32.dll");
  if (kernel32 == nullptr) {
    BOOST_THROW_EXCEPTION(boost::system::system_error(
        boost::system::error_code(static_cast<int>(::GetLastError()), boost::system::system_category()),
        "Failed to load dll 'kernel32.dll'"));
  }
  CaptureContextFunction* function = sys::windows::ProcedureAddress(::GetProcAddress(kernel32, "RtlCaptureContext"));
  if (function == nullptr) {
    BOOST_THROW_EXCEPTION(boost::system::system_error(
        boost::system::error_code(static_cast<int>(::GetLastError()), boost::system::system_category()),
        "Failed to load function 'RtlCaptureContext'"));
  }
  return function;
}

/// The program counters of the stack described by `context`, innermost first.
std::vector<void*> walk(details::dbghelp_dll const& dll, CONTEXT& context) {
  std::vector<void*> counters;
  STACKFRAME64 frame{};
  frame.AddrPC.Offset = context.Rip;
  frame.AddrPC.Mode = AddrModeFlat;
  frame.AddrFrame.Offset = context.Rbp;
  frame.AddrFrame.Mode = AddrModeFlat;
  frame.AddrStack.Offset = context.Rsp;
  frame.AddrStack.Mode = AddrModeFlat;
  HANDLE const process = ::GetCurrentProcess();
  HANDLE const thread = ::GetCurrentThread();
  DWORD64 previousStack = 0;
  while (dll.StackWalk64(IMAGE_FILE_MACHINE_AMD64, process, thread, &frame, &context, nullptr,
                         dll.SymFunctionTableAccess64, dll.SymGetModuleBase64, nullptr)) {
    // A frame that returns to where it is, without the stack moving on, repeats for ever. (A
    // recursive call also returns to its own call site, but from a frame further up the stack.)
    bool const stackMovedOn = previousStack == 0 || frame.AddrStack.Offset > previousStack;
    previousStack = frame.AddrStack.Offset;
    if (frame.AddrPC.Offset == frame.AddrReturn.Offset && !stackMovedOn) {
      details::debug_printf("ERROR: %s (Address: %p)\n", "StackWalk64 endless callstack",
                            reinterpret_cast<void*>(frame.AddrPC.Offset));
      break;
    }
    counters.push_back(reinterpret_cast<void*>(frame.AddrPC.Offset));
    if (frame.AddrPC.Offset == 0) {
      break;
    }
    // A damaged stack must not make a throw walk on without end.
    if (counters.size() == StackTrace::kMaxFrames) {
      details::debug_printf("StackWalk64 stack-trace presumably truncated (depth >= %lu)\n",
                            static_cast<unsigned long>(StackTrace::kMaxFrames));
      break;
    }
  }
  return counters;
}

std::string frameLine(details::dbghelp_dll const& dll, void* counter) {
  HANDLE const process = ::GetCurrentProcess();
  auto const address = reinterpret_cast<DWORD64>(counter);

  char module[MAX_PATH] = {};
  if (DWORD64 const base = dll.SymGetModuleBase64(process, address)) {
    ::GetModuleFileNameA(reinterpret_cast<HMODULE>(base), module, MAX_PATH);
    module[MAX_PATH - 1] = '\0';
  }

  std::string file;
  DWORD line = 0;
  IMAGEHLP_LINE64 lineRecord{};
  lineRecord.SizeOfStruct = sizeof lineRecord;
  DWORD lineDisplacement = 0;
  if (dll.SymGetLineFromAddr64(process, address, &lineDisplacement, &lineRecord)) {
    if (lineRecord.FileName != nullptr) file = lineRecord.FileName;
    line = lineRecord.LineNumber;
  }

  std::string name;
  constexpr DWORD maxName = 2047;
  alignas(IMAGEHLP_SYMBOL64) unsigned char symbolBuffer[sizeof(IMAGEHLP_SYMBOL64) + maxName + 1] = {};
  auto* symbol = reinterpret_cast<IMAGEHLP_SYMBOL64*>(symbolBuffer);
  symbol->SizeOfStruct = sizeof(IMAGEHLP_SYMBOL64);
  symbol->MaxNameLength = maxName;
  DWORD64 symbolDisplacement = 0;
  if (dll.SymGetSymFromAddr64(process, address, &symbolDisplacement, symbol)) {
    symbol->Name[maxName] = '\0';
    char undecorated[maxName + 1] = {};
    name = dll.UnDecorateSymbolName(symbol->Name, undecorated, maxName, UNDNAME_COMPLETE) != 0 ? undecorated
                                                                                             : symbol->Name;
  }

  std::ostringstream out;
  out.imbue(std::locale::classic());
  out << counter << ": " << name << " at line ";
  if (line != 0) {
    out << line;
  } else {
    out << "???";
  }
  out << " in " << (file.empty() ? "???" : file) << " in " << (*module != '\0' ? module : "???");
  return out.str();
}

std::vector<std::string> failureLines(std::exception const& e) { return {std::string(e.what())}; }

}  // namespace

// The context is captured right here, so the first frame is this constructor's own. A capture
// that fails keeps the exception whose throw asked for the trace: the trace says why instead.
StackTrace::StackTrace() {
  try {
    LockHolder const lock;
    details::dbghelp_dll const dll;
    details::symbol_context const symbols(dll);
    CaptureContextFunction* const captureContext = captureContextFunction();
    CONTEXT context{};
    context.ContextFlags = CONTEXT_FULL;
    captureContext(&context);
    std::vector<void*> counters = walk(dll, context);
    frames_ = std::make_shared<Frames>(counters.data(), counters.size());
  } catch (std::exception const& e) {
    frames_ = std::make_shared<Frames>(failureLines(e));
  }
}

std::vector<std::string> const& StackTrace::Frames::lines() {
  if (!done_.load(std::memory_order_acquire)) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!done_.load(std::memory_order_relaxed)) {
      try {
        LockHolder const sessionLock;
        details::dbghelp_dll const dll;
        details::symbol_context const symbols(dll);
        std::vector<std::string> lines;
        lines.reserve(addresses_.size());
        for (void* counter : addresses_) lines.push_back(frameLine(dll, counter));
        lines_ = std::move(lines);
      } catch (std::exception const& e) {
        lines_ = failureLines(e);
      }
      done_.store(true, std::memory_order_release);
    }
  }
  return lines_;
}

}  // namespace qarn::diag
