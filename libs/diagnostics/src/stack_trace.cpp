#include <qarn/diag/stack_trace.hpp>

#include "addr2line_path.hpp"
#include "executable_path.hpp"
#include "frame_walker.hpp"
#include "stack_trace_frames.hpp"

#include <execinfo.h>

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <ostream>

namespace qarn::diag {

namespace {

std::atomic<std::int64_t> symbolisationLimitMs{0};

}  // namespace

void StackTrace::setSymbolisationTimeLimit(std::chrono::milliseconds limit) {
  symbolisationLimitMs.store(limit.count() > 0 ? limit.count() : 0);
}

std::chrono::milliseconds StackTrace::symbolisationTimeLimit() {
  return std::chrono::milliseconds(symbolisationLimitMs.load());
}

StackTrace::Frames::Frames(void* const* addresses, std::size_t count) : addresses_(addresses, addresses + count) {}

std::vector<std::string> const& StackTrace::Frames::lines() {
  if (!done_.load(std::memory_order_acquire)) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!done_.load(std::memory_order_relaxed)) {
      details::FrameWalker walker(details::addr2line_path(), &details::executable_path, symbolisationTimeLimit());
      lines_ = walker.walk(addresses_.data(), addresses_.size());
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
    std::fprintf(stderr, "backtrace stack-trace presumably truncated (depth >= %zu)\n", kMaxFrames);
  frames_ = std::make_shared<Frames>(addresses, count);
}

std::size_t StackTrace::size() const { return frames_ ? frames_->size() : 0; }

std::vector<std::string> const& StackTrace::lines() const {
  static std::vector<std::string> const none;
  return frames_ ? frames_->lines() : none;
}

std::string StackTrace::trace_string(std::size_t index) const {
  auto const& all = lines();
  return index < all.size() ? all[index] : std::string();
}

std::string to_string(StackTrace const& trace) {
  std::string out;
  for (auto const& line : trace.lines()) {
    out += line;
    out += '\n';
  }
  return out;
}

std::ostream& operator<<(std::ostream& os, StackTrace const& trace) {
  for (auto const& line : trace.lines()) os << line << '\n';
  return os;
}

}  // namespace qarn::diag
