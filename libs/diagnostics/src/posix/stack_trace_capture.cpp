/*
 * Construction only records raw return addresses; turning them into text waits until lines() is
 * first called, and the result is kept for later calls.
 */
#include <qarn/diag/stack_trace.hpp>

#include "addr2line_path.hpp"
#include "executable_path.hpp"
#include "frame_walker.hpp"
#include "stack_trace_frames.hpp"
#include "trace_notice.hpp"

#include <execinfo.h>

#include <cstdio>

namespace qarn::diag {

std::vector<std::string> const& StackTrace::Frames::lines() {
  if (!done_.load(std::memory_order_acquire)) {
    std::lock_guard<std::mutex> lock(mutex_);
    // Another thread may have finished the walk while this one waited for the mutex.
    if (!done_.load(std::memory_order_relaxed)) {
      details::FrameWalker walker(details::addr2line_path(), &details::executable_path, symbolisationTimeLimit());
      lines_ = walker.walk(addresses_.data(), addresses_.size());
      // Stored last, with release order: a thread whose unlocked acquire load sees true also sees
      // the filled lines_. If the walk throws, the flag stays false.
      done_.store(true, std::memory_order_release);
    }
  }
  return lines_;
}

// backtrace is called right here, so the first frame is this constructor's own.
StackTrace::StackTrace() {
  void* addresses[kMaxFrames] = {};
  int const n = ::backtrace(addresses, static_cast<int>(kMaxFrames));
  std::size_t const count = n > 0 ? static_cast<std::size_t>(n) : 0;
  if (count == kMaxFrames)
    details::trace_notice("backtrace stack-trace presumably truncated (depth >= %zu)", kMaxFrames);
  frames_ = std::make_shared<Frames>(addresses, count);
}

}  // namespace qarn::diag
