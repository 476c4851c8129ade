/*
 * Holds the parts of StackTrace that do not capture anything: text output, the symbolisation time
 * limit and the delivery of notices. Text is read through Frames::lines(), so the first read of a
 * trace may symbolise it and later reads reuse the result. Notices pass through trace_notice() to
 * one process-wide handler guarded by a mutex, or to standard error.
 */
#include <qarn/diag/stack_trace.hpp>
#include <qarn/diag/trace_notices.hpp>

#include "stack_trace_frames.hpp"
#include "trace_notice.hpp"

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <mutex>
#include <cstdint>
#include <ostream>
#include <utility>

namespace qarn::diag {

namespace {

// In milliseconds; the setter stores zero and negative limits alike as 0.
std::atomic<std::int64_t> symbolisationLimitMs{0};

struct NoticeState {
  std::mutex mutex;
  std::shared_ptr<TraceNoticeHandler const> handler;
};

NoticeState& noticeState() {
  // Constructed on first use, so a notice raised during static initialisation finds a ready mutex.
  static NoticeState state;
  return state;
}

}  // namespace

namespace details {

void trace_notice(char const* format, ...) {
  char text[4096];
  va_list args;
  va_start(args, format);
  // Text beyond 4095 characters is cut, and only a formatting error (a negative result) drops the
  // notice.
  int const n = std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  if (n < 0) return;
  std::shared_ptr<TraceNoticeHandler const> handler;
  {
    NoticeState& state = noticeState();
    std::lock_guard<std::mutex> lock(state.mutex);
    // Only the pointer is copied under the lock. The handler then runs unlocked, so it may call
    // setTraceNoticeHandler() without deadlock, and the copy keeps it alive if another thread
    // replaces it meanwhile.
    handler = state.handler;
  }
  if (handler && *handler) {
    try {
      (*handler)(text);
      return;
    } catch (...) {
      // A handler that fails loses nothing: the notice goes to standard error instead.
    }
  }
  std::fprintf(stderr, "%s\n", text);
}

}  // namespace details

TraceNoticeHandler setTraceNoticeHandler(TraceNoticeHandler handler) {
  // An empty function is stored as a null pointer, which sends notices to standard error again.
  auto next = handler ? std::make_shared<TraceNoticeHandler const>(std::move(handler)) : nullptr;
  NoticeState& state = noticeState();
  std::lock_guard<std::mutex> lock(state.mutex);
  auto previous = std::exchange(state.handler, std::move(next));
  return previous ? *previous : TraceNoticeHandler{};
}

void StackTrace::setSymbolisationTimeLimit(std::chrono::milliseconds limit) {
  symbolisationLimitMs.store(limit.count() > 0 ? limit.count() : 0);
}

std::chrono::milliseconds StackTrace::symbolisationTimeLimit() {
  return std::chrono::milliseconds(symbolisationLimitMs.load());
}

StackTrace::Frames::Frames(void* const* addresses, std::size_t count) : addresses_(addresses, addresses + count) {}

// With done_ set from the start, lines() returns these lines as they are; the address constructor
// leaves it false, so the first call symbolises.
StackTrace::Frames::Frames(std::vector<std::string> lines) : done_(true), lines_(std::move(lines)) {}

std::size_t StackTrace::size() const { return frames_ ? frames_->size() : 0; }

std::vector<std::string> const& StackTrace::lines() const {
  // A trace without frames needs something that outlives the call, since a reference is returned.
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
