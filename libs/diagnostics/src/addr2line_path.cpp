/*
 * Keeps the configured program path together with the outcome of checking it, all under one mutex.
 * A query checks on demand and then repeats the stored result; replacing the path drops that
 * result, so the next query checks the new one.
 */
#include "addr2line_path.hpp"

#include "trace_notice.hpp"

#include <unistd.h>

#include <cstdio>
#include <mutex>
#include <utility>

#ifndef QARN_ADDR2LINE_PATH
#error "QARN_ADDR2LINE_PATH (absolute path of addr2line) must be defined by the build"
#endif

namespace qarn::diag::details {
namespace {

struct PathState {
  std::mutex mutex;
  std::string configured = QARN_ADDR2LINE_PATH;
  bool checked = false;
  std::string usable;
};

PathState& state() {
  static PathState s;
  return s;
}

}  // namespace

std::string addr2line_path() {
  PathState& s = state();
  std::lock_guard<std::mutex> lock(s.mutex);
  if (!s.checked) {
    // Set before the outcome is known, so a failed check is remembered too and its notice is not
    // repeated until the path is replaced.
    s.checked = true;
    bool const absolute = !s.configured.empty() && s.configured.front() == '/';
    if (absolute && ::access(s.configured.c_str(), X_OK) == 0) {
      s.usable = s.configured;
    } else {
      s.usable.clear();
      trace_notice("addr2line path not found (This is reported only once during program execution)");
    }
  }
  return s.usable;
}

std::string set_addr2line_path(std::string path) {
  PathState& s = state();
  std::lock_guard<std::mutex> lock(s.mutex);
  std::string previous = std::exchange(s.configured, std::move(path));
  s.checked = false;
  s.usable.clear();
  return previous;
}

}  // namespace qarn::diag::details
