#include <qarn/diag/stack_trace.hpp>

#include "stack_trace_frames.hpp"

#include <atomic>
#include <cstdint>
#include <ostream>
#include <utility>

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

StackTrace::Frames::Frames(std::vector<std::string> lines) : done_(true), lines_(std::move(lines)) {}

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
