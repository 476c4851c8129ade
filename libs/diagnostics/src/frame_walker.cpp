#include "frame_walker.hpp"

#include "addr2line_lookup.hpp"
#include "trace_notice.hpp"

#include <cxxabi.h>
#include <dlfcn.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <locale>
#include <optional>
#include <sstream>
#include <utility>
#include <vector>

namespace qarn::diag::details {
namespace {

std::string demangle(char const* symbol) {
  int status = 0;
  char* demangled = abi::__cxa_demangle(symbol, nullptr, nullptr, &status);
  std::string name = (status == 0 && demangled != nullptr) ? demangled : symbol;
  std::free(demangled);
  return name;
}

// The executable's path for one walk: asked at most once per walk. A failing lookup is reported and
// the walk goes on as if the executable could not be examined; it never replaces the caller's work
// (at a throw site that would be the exception being thrown).
class ExecutableOnce {
public:
  explicit ExecutableOnce(FrameWalker::ExecutablePathLookup const& lookup) : lookup_(lookup) {}

  std::optional<std::string> const& get() {
    if (!asked_) {
      asked_ = true;
      try {
        if (lookup_) path_ = lookup_();
      } catch (std::exception const& e) {
        trace_notice("Executable path lookup failed: %s", e.what());
      } catch (...) {
        trace_notice("Executable path lookup failed");
      }
    }
    return path_;
  }

private:
  FrameWalker::ExecutablePathLookup const& lookup_;
  bool asked_ = false;
  std::optional<std::string> path_;
};

// True when `module` is a file other than the executable (both stat-able and differing in device or
// inode). Failures are reported the way perror words them and count as "not known to differ".
bool is_other_module(char const* module, ExecutableOnce& executable) {
  std::optional<std::string> const& exe = executable.get();
  if (!exe) return false;
  struct stat exe_stat {};
  if (::stat(exe->c_str(), &exe_stat) != 0) {
    trace_notice("stat executable: %s", std::strerror(errno));
    return false;
  }
  struct stat module_stat {};
  if (::stat(module, &module_stat) != 0) {
    trace_notice("stat lib: %s", std::strerror(errno));
    return false;
  }
  return exe_stat.st_dev != module_stat.st_dev || exe_stat.st_ino != module_stat.st_ino;
}

}  // namespace

FrameWalker::FrameWalker(std::string addr2line, ExecutablePathLookup executable, std::chrono::milliseconds timeLimit)
    : addr2line_(std::move(addr2line)), executable_(std::move(executable)), timeLimit_(timeLimit) {}

std::vector<std::string> FrameWalker::walk(void* const* frames, std::size_t count) const {
  std::vector<std::string> lines;
  lines.reserve(count);
  addr2line_cache cache(addr2line_);
  if (timeLimit_ > std::chrono::milliseconds::zero()) cache.deadline = std::chrono::steady_clock::now() + timeLimit_;
  ExecutableOnce executable(executable_);
  // Per module, the module-relative addresses of the frames that the time limit left without
  // source information: enough to symbolise them by hand later.
  std::vector<std::pair<std::string, std::string>> unsymbolised;

  for (std::size_t i = 0; i < count; ++i) {
    void* const address = frames[i];
    Dl_info info{};
    bool const found = ::dladdr(address, &info) != 0;
    if (!found) info = Dl_info{};

    auto const frame = reinterpret_cast<std::uintptr_t>(address);
    auto const base = reinterpret_cast<std::uintptr_t>(info.dli_fbase);
    std::uint64_t const distance = frame >= base ? frame - base : base - frame;

    bool const has_module = info.dli_fname != nullptr && info.dli_fname[0] != '\0';
    addr_offsets offsets;
    if (has_module && is_other_module(info.dli_fname, executable))
      offsets = {distance, distance};
    else
      offsets = {frame, distance};

    std::uint64_t const offset = frame - reinterpret_cast<std::uintptr_t>(info.dli_saddr);

    std::string function;
    if (found && info.dli_sname != nullptr) function = demangle(info.dli_sname);

    std::string file;
    std::string module;
    std::uint32_t line = 0;
    if (info.dli_fname == nullptr) {
      trace_notice("dladdr failed to resolve the address for module %s", "<unknown>");
    } else if (info.dli_fname[0] == '\0') {
      trace_notice("dladdr failed to resolve the address for module %s", "");
    } else {
      module = info.dli_fname;
      std::string answered_function;
      bool const answered = addr2line_lookup(info.dli_fname, offsets, answered_function, file, line, cache);
      if (!answered && cache.expired) {
        auto entry = std::find_if(unsymbolised.begin(), unsymbolised.end(),
                                  [&module](auto const& e) { return e.first == module; });
        if (entry == unsymbolised.end()) entry = unsymbolised.insert(unsymbolised.end(), {module, std::string()});
        char text[24];
        std::snprintf(text, sizeof text, " 0x%llx", static_cast<unsigned long long>(distance));
        entry->second += text;
      }
      // An exported symbol's name from the loader is kept; addr2line only fills the gaps.
      if (function.empty()) function = std::move(answered_function);
    }
    lines.push_back(format_frame(address, function, offset, line, file, module));
  }
  for (auto const& [module, addresses] : unsymbolised)
    trace_notice("frames left without source information; to symbolise them: addr2line -Cfe %s%s", module.c_str(),
                 addresses.c_str());
  return lines;
}

std::string format_frame(void const* address, std::string const& function, std::uint64_t offset, std::uint32_t line,
                         std::string const& file, std::string const& module) {
  std::ostringstream os;
  os.imbue(std::locale::classic());
  os << address << ": " << (function.empty() ? "???" : function);
  if (offset == 0)
    os << " + 0x ???";
  else
    os << " + 0x" << std::hex << offset << std::dec;
  os << " at line ";
  if (line == 0)
    os << "???";
  else
    os << line;
  os << " in " << (file.empty() ? "???" : file) << " in " << (module.empty() ? "???" : module);
  return os.str();
}

}  // namespace qarn::diag::details
