#include <qarn/diag/stack_trace.hpp>

#include <cxxabi.h>
#include <dlfcn.h>
#include <execinfo.h>

#include <cstdlib>
#include <cstdint>
#include <locale>
#include <ostream>
#include <sstream>

namespace qarn::diag {

StackTrace::StackTrace() {
  constexpr int kCapacity = 1024;
  void* frames[kCapacity] = {};
  int n = ::backtrace(frames, kCapacity);
  lines_.reserve(static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i) {
    Dl_info info{};
    std::string function;
    std::string module;
    std::uint64_t offset = reinterpret_cast<std::uintptr_t>(frames[i]);
    if (::dladdr(frames[i], &info) != 0) {
      if (info.dli_sname) {
        int status = 0;
        char* demangled = abi::__cxa_demangle(info.dli_sname, nullptr, nullptr, &status);
        function = (status == 0 && demangled) ? demangled : info.dli_sname;
        std::free(demangled);
      }
      offset = reinterpret_cast<std::uintptr_t>(frames[i]) - reinterpret_cast<std::uintptr_t>(info.dli_saddr);
      if (info.dli_fname) module = info.dli_fname;
    }
    std::ostringstream line;
    line.imbue(std::locale::classic());
    line << frames[i] << ": " << (function.empty() ? "???" : function);
    if (offset == 0)
      line << " + 0x ???";
    else
      line << " + 0x" << std::hex << offset << std::dec;
    line << " at line ??? in ??? in " << (module.empty() ? "???" : module);
    lines_.push_back(line.str());
  }
}

std::string StackTrace::trace_string(std::size_t index) const { return index < lines_.size() ? lines_[index] : std::string(); }

std::string to_string(StackTrace const& trace) {
  std::string out;
  for (auto const& l : trace.lines()) {
    out += l;
    out += '\n';
  }
  return out;
}

std::ostream& operator<<(std::ostream& os, StackTrace const& trace) {
  for (auto const& l : trace.lines()) os << l << '\n';
  return os;
}

}  // namespace qarn::diag
